#include "preferences_dlg.h"

#include "platform/dialog_units.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

enum class Kind { Group, Label, Check, Edit, Radio, Button, DefaultButton };

// dialog 153 in dialog units, in tab order
struct Control {
    int id; // 0: a control without an id
    Kind kind;
    const char* text;
    int x, y, w, h;
};
constexpr int kWidth = 164;
constexpr int kHeight = 159;
constexpr Control kControls[] = {
    {0, Kind::Group, " Auto Refresh ", 7, 7, 150, 28},
    {1085, Kind::Check, "&Enabled", 13, 18, 43, 10},
    {0, Kind::Label, "Rate:", 66, 19, 18, 8},
    {1090, Kind::Edit, "", 88, 16, 34, 14},
    {0, Kind::Label, "minute(s)", 124, 19, 29, 8},
    {0, Kind::Group, " Manager Connection ", 7, 36, 150, 25},
    {1086, Kind::Check, "Auto Connect to &Last Manager", 13, 47, 119, 10},
    {0, Kind::Group, " Confirmation ", 7, 64, 150, 38},
    {1087, Kind::Check, "&Confirm Activation/Deactivation", 13, 75, 119, 10},
    {1102, Kind::Check, "Confirm &Job Deletion", 13, 87, 81, 10},
    {0, Kind::Group, " Drag && Drop", 7, 104, 150, 27},
    {1103, Kind::Radio, "&Above", 13, 116, 37, 10},
    {1104, Kind::Radio, "&Below", 70, 116, 35, 10},
    {1, Kind::DefaultButton, "OK", 23, 138, 50, 14},
    {2, Kind::Button, "Cancel", 92, 138, 50, 14},
};

constexpr int kMaxRateText = 63;
constexpr int kMinRate = 1;
constexpr int kMaxRate = 30;
constexpr int kDropAbove = 0; // index in the radio group: "&Above" = BEFORE, "&Below" = AFTER
constexpr int kDropBelow = 1;

} // namespace

CPreferencesDlg::CPreferencesDlg(const Preferences& preferences, QWidget* parent)
    : QDialog(parent), drop_(new QButtonGroup(this)) {
    setWindowTitle("User Preferences");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    std::vector<TemplateControl> placed;
    for (const Control& c : kControls) {
        const QString text = QString::fromLatin1(c.text);
        QWidget* w = nullptr;
        switch (c.kind) {
        case Kind::Group:
            w = new QGroupBox(text, this);
            break;
        case Kind::Label:
            w = new QLabel(text, this);
            break;
        case Kind::Check: {
            auto* box = new QCheckBox(text, this);
            if (c.id == 1085) {
                enabled_ = box;
            } else if (c.id == 1086) {
                autoConnect_ = box;
            } else if (c.id == 1087) {
                confirmActivation_ = box;
            } else {
                confirmDeletion_ = box;
            }
            w = box;
            break;
        }
        case Kind::Edit:
            w = rate_ = new QLineEdit(this);
            rate_->setValidator(
                new QRegularExpressionValidator(QRegularExpression("[0-9]*"), rate_));
            break;
        case Kind::Radio: {
            auto* radio = new QRadioButton(text, this);
            // the group has no tab stop: its buttons are reached by their mnemonics
            radio->setFocusPolicy(Qt::ClickFocus);
            drop_->addButton(radio, c.id == 1103 ? kDropAbove : kDropBelow);
            w = radio;
            break;
        }
        case Kind::Button:
        case Kind::DefaultButton: {
            auto* button = new QPushButton(text, this);
            button->setDefault(c.kind == Kind::DefaultButton);
            connect(button, &QPushButton::clicked, this,
                    c.id == 1 ? &QDialog::accept : &QDialog::reject);
            w = button;
            break;
        }
        }
        if (c.id != 0) {
            w->setObjectName(QString("control%1").arg(c.id));
        }
        placed.push_back({w, c.x, c.y, c.w, c.h,
                          c.kind == Kind::Label || c.kind == Kind::Check || c.kind == Kind::Radio});
    }
    LayOutTemplate(*this, kWidth, kHeight, placed);

    enabled_->setChecked(preferences.autoRefresh);
    rate_->setText(QString::number(preferences.refreshRate));
    autoConnect_->setChecked(preferences.autoConnect);
    confirmActivation_->setChecked(preferences.confirmActivation);
    confirmDeletion_->setChecked(preferences.confirmDeletion);
    drop_->button(preferences.drop == DropPosition::After ? kDropBelow : kDropAbove)
        ->setChecked(true);
    rate_->setEnabled(preferences.autoRefresh);

    connect(enabled_, &QCheckBox::clicked, this, &CPreferencesDlg::OnEnabledClicked);
    connect(rate_, &QLineEdit::textChanged, this, &CPreferencesDlg::OnRateUpdate);
    OnRateUpdate();
}

Preferences CPreferencesDlg::Values() const {
    Preferences p;
    p.autoConnect = autoConnect_->isChecked();
    p.autoRefresh = enabled_->isChecked();
    p.refreshRate = ProfileAtoi(rate_->text().toStdString());
    p.confirmActivation = confirmActivation_->isChecked();
    p.confirmDeletion = confirmDeletion_->isChecked();
    p.drop = drop_->checkedId() == kDropBelow ? DropPosition::After : DropPosition::Before;
    return p;
}

void CPreferencesDlg::OnEnabledClicked() {
    rate_->setEnabled(enabled_->isChecked());
}

void CPreferencesDlg::OnRateUpdate() {
    // ProfileAtoi saturates, so a long pasted number reads as "too big", not as garbage
    const int rate = ProfileAtoi(rate_->text().left(kMaxRateText).toStdString());
    if (rate > kMaxRate) {
        rate_->setText(QString::number(kMaxRate));
    } else if (rate < kMinRate) {
        rate_->setText(QString::number(kMinRate));
    }
}

std::optional<Preferences> RunPreferencesDialog(const Preferences& current, QWidget* parent) {
    CPreferencesDlg dialog(current, parent);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.Values();
}

bool RefreshTimerNeedsRestart(const Preferences& before, const Preferences& after) {
    return before.autoRefresh != after.autoRefresh || before.refreshRate != after.refreshRate;
}
