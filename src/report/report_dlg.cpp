/*
 * Builds the report dialog from a table of controls and translates between its buttons and the
 * numbers in ReportChoices. Each radio button's place in an id array becomes its id in the button
 * group, and that id is the value set and read back. The caller sets the choices and the file,
 * runs the dialog and reads both while the object still lives. OK and Cancel only end it, without
 * checking or storing anything.
 */
#include "report_dlg.h"

#include "platform/dialog_template.h"
#include "platform/prompter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

using enum ControlKind;

// dialog 155
constexpr DialogItem kItems[] = {
    {0, GroupBox, " Header ", 7, 7, 58, 46},
    {1094, RadioButton, "Long", 15, 23, 32, 10},
    {1095, RadioButton, "Short", 15, 37, 33, 10},
    {0, GroupBox, " Record Delimitation ", 72, 7, 152, 46},
    {1096, RadioButton, "Tab", 79, 23, 29, 10},
    {1097, RadioButton, "Comma", 79, 37, 39, 10},
    {1098, RadioButton, "Space", 150, 23, 37, 10},
    {1099, CheckBox, "Use Quotes", 150, 37, 53, 10},
    {0, GroupBox, " Output File ", 7, 56, 217, 35},
    {1101, Edit, "", 14, 69, 156, 14},
    {1070, Button, "&Browse...", 175, 69, 43, 14},
    {1, DefaultButton, "OK", 56, 98, 50, 14},
    {2, Button, "Cancel", 124, 98, 50, 14},
};
constexpr DialogTemplate kTemplate{231, 119, kItems};
// The order in these two arrays is the value handed out: 1094 gives header type 0, 1095 gives 1,
// and 1098 gives delimiter 2. Moving an entry changes what settings already saved mean.
constexpr int kHeaderButtons[] = {1094, 1095};
constexpr int kDelimiterButtons[] = {1096, 1097, 1098};

// Paths are kept as bytes in the file system's encoding; OutputFile goes the other way with
// encodeName, so both must change together.
QString Path(const std::string& path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

// Checks button `index` of the group, or none when the index is outside it.
void CheckIndex(QButtonGroup* group, int index) {
    // Null for an id that no button has, such as the -1 that Choices gives for a group with none
    // checked, so that value survives a round trip.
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

// The groups have the dialog as their Qt parent and are deleted with it.
CReportDlg::CReportDlg(Prompter& prompter, std::string defaultPath, QWidget* parent)
    : QDialog(parent), prompter_(prompter), defaultPath_(std::move(defaultPath)),
      header_(new QButtonGroup(this)), delimiter_(new QButtonGroup(this)) {
    setWindowTitle(" Report Generation ");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // Creates the controls, so it must come before the FindControl calls below.
    BuildTemplate(*this, kTemplate);
    for (int i = 0; i < 2; ++i) {
        header_->addButton(FindControl<QRadioButton>(*this, kHeaderButtons[i]), i);
    }
    for (int i = 0; i < 3; ++i) {
        delimiter_->addButton(FindControl<QRadioButton>(*this, kDelimiterButtons[i]), i);
    }
    quotes_ = FindControl<QCheckBox>(*this, 1099);
    output_ = FindControl<QLineEdit>(*this, 1101);
    connect(FindControl<QPushButton>(*this, 1070), &QPushButton::clicked, this,
            &CReportDlg::OnBrowse);
    connect(FindControl<QPushButton>(*this, 1), &QPushButton::clicked, this, &QDialog::accept);
    connect(FindControl<QPushButton>(*this, 2), &QPushButton::clicked, this, &QDialog::reject);
}

void CReportDlg::SetChoices(const ReportChoices& choices) {
    quotes_->setChecked(choices.useQuotes);
    CheckIndex(header_, choices.headerType);
    CheckIndex(delimiter_, choices.delimiter);
}

ReportChoices CReportDlg::Choices() const {
    // Filled by position: the order must match the members of ReportChoices.
    return {header_->checkedId(), delimiter_->checkedId(), quotes_->isChecked()};
}

void CReportDlg::SetOutputFile(const std::string& path) {
    output_->setText(Path(path));
}

std::string CReportDlg::OutputFile() const {
    return QFile::encodeName(output_->text()).toStdString();
}

// Offers the present text of the edit box as the name, but the folder is the one given at
// construction, whatever was typed since.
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
        // Reached only with a chosen name: cancelling leaves the edit box as it was.
        output_->setText(Path(*chosen));
    }
}
