#include "report_dlg.h"

#include "platform/dialog_units.h"
#include "platform/prompter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

enum class Kind { Group, Radio, Check, Edit, Button, DefaultButton };

// dialog 155, in dialog units
struct Control {
    int id; // 0: a control without an id
    Kind kind;
    const char* text;
    int x, y, w, h;
};
constexpr int kWidth = 231;
constexpr int kHeight = 119;
constexpr Control kControls[] = {
    {0, Kind::Group, " Header ", 7, 7, 58, 46},
    {1094, Kind::Radio, "Long", 15, 23, 32, 10},
    {1095, Kind::Radio, "Short", 15, 37, 33, 10},
    {0, Kind::Group, " Record Delimitation ", 72, 7, 152, 46},
    {1096, Kind::Radio, "Tab", 79, 23, 29, 10},
    {1097, Kind::Radio, "Comma", 79, 37, 39, 10},
    {1098, Kind::Radio, "Space", 150, 23, 37, 10},
    {1099, Kind::Check, "Use Quotes", 150, 37, 53, 10},
    {0, Kind::Group, " Output File ", 7, 56, 217, 35},
    {1101, Kind::Edit, "", 14, 69, 156, 14},
    {1070, Kind::Button, "&Browse...", 175, 69, 43, 14},
    {1, Kind::DefaultButton, "OK", 56, 98, 50, 14},
    {2, Kind::Button, "Cancel", 124, 98, 50, 14},
};
constexpr int kHeaderButtons[] = {1094, 1095};
constexpr int kDelimiterButtons[] = {1096, 1097, 1098};

QString Path(const std::string& path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

// Checks button `index` of the group, or none when the index is outside it.
void CheckIndex(QButtonGroup* group, int index) {
    QAbstractButton* button = group->button(index);
    if (button != nullptr) {
        button->setChecked(true);
        return;
    }
    group->setExclusive(false); // an exclusive group keeps one button checked
    for (QAbstractButton* b : group->buttons()) {
        b->setChecked(false);
    }
    group->setExclusive(true);
}

} // namespace

CReportDlg::CReportDlg(Prompter& prompter, std::string defaultPath, QWidget* parent)
    : QDialog(parent), prompter_(prompter), defaultPath_(std::move(defaultPath)),
      header_(new QButtonGroup(this)), delimiter_(new QButtonGroup(this)) {
    setWindowTitle(" Report Generation ");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    std::vector<TemplateControl> placed;
    for (const Control& c : kControls) {
        QWidget* w = nullptr;
        const QString text = QString::fromLatin1(c.text);
        switch (c.kind) {
        case Kind::Group:
            w = new QGroupBox(text, this);
            break;
        case Kind::Radio: {
            auto* radio = new QRadioButton(text, this);
            for (int i = 0; i < 2; ++i) {
                if (c.id == kHeaderButtons[i]) {
                    header_->addButton(radio, i);
                }
            }
            for (int i = 0; i < 3; ++i) {
                if (c.id == kDelimiterButtons[i]) {
                    delimiter_->addButton(radio, i);
                }
            }
            w = radio;
            break;
        }
        case Kind::Check:
            w = quotes_ = new QCheckBox(text, this);
            break;
        case Kind::Edit:
            w = output_ = new QLineEdit(this);
            break;
        case Kind::Button:
        case Kind::DefaultButton: {
            auto* button = new QPushButton(text, this);
            button->setDefault(c.kind == Kind::DefaultButton);
            if (c.id == 1) {
                connect(button, &QPushButton::clicked, this, &QDialog::accept);
            } else if (c.id == 2) {
                connect(button, &QPushButton::clicked, this, &QDialog::reject);
            } else {
                connect(button, &QPushButton::clicked, this, &CReportDlg::OnBrowse);
            }
            w = button;
            break;
        }
        }
        if (c.id != 0) {
            w->setObjectName(QString("control%1").arg(c.id));
        }
        placed.push_back({w, c.x, c.y, c.w, c.h, c.kind == Kind::Radio || c.kind == Kind::Check});
    }
    LayOutTemplate(*this, kWidth, kHeight, placed);
}

void CReportDlg::SetChoices(const ReportChoices& choices) {
    quotes_->setChecked(choices.useQuotes);
    CheckIndex(header_, choices.headerType);
    CheckIndex(delimiter_, choices.delimiter);
}

ReportChoices CReportDlg::Choices() const {
    return {header_->checkedId(), delimiter_->checkedId(), quotes_->isChecked()};
}

void CReportDlg::SetOutputFile(const std::string& path) {
    output_->setText(Path(path));
}

std::string CReportDlg::OutputFile() const {
    return QFile::encodeName(output_->text()).toStdString();
}

void CReportDlg::OnBrowse() {
    SaveFileRequest request;
    request.title = "Generate Report File";
    request.filterDescription = "Report Files (*.txt)";
    request.filterPattern = "*.txt";
    request.defaultExtension = "txt";
    request.promptOverwrite = true;
    request.initialFolder = defaultPath_;
    request.initialName = OutputFile();
    if (const std::optional<std::string> chosen = prompter_.SaveFileName(request)) {
        output_->setText(Path(*chosen));
    }
}
