/*
 * Shows the user preferences as a modal dialog and hands back an edited copy. The controls come
 * from one table of positions and ids. The constructor builds them, looks them up by id, fills
 * them from the given preferences and only then connects the handlers that hold the numbers in
 * range while the operator types. After OK, the controls are read back over a copy of the original
 * values, so the caller's own object is never written.
 */
#include "preferences_dlg.h"

#include "platform/dialog_template.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

using enum ControlKind;

constexpr int kProgressId = 1105;
constexpr int kNotifyCompletedId = 1106;
constexpr int kNotifyFailedId = 1107;
constexpr int kNotifyLostId = 1108;
constexpr int kReconnectId = 1109;
// Upper limit for the progress field. There is no lower limit beside it because 0 is a valid entry
// that means off.
constexpr int kMaxProgress = 3600;

// dialog 153, in tab order; the radio group has no tab stop, its buttons are reached by their
// mnemonics
constexpr DialogItem kItems[] = {
    {0, GroupBox, " Auto Refresh ", 7, 7, 150, 28},
    {1085, CheckBox, "&Enabled", 13, 18, 43, 10},
    {0, Text, "Rate:", 66, 19, 18, 8},
    {1090, Edit, "", 88, 16, 34, 14, kDigitsOnly},
    {0, Text, "minute(s)", 124, 19, 29, 8},
    {0, GroupBox, " Manager Connection ", 7, 36, 150, 25},
    {1086, CheckBox, "Auto Connect to &Last Manager", 13, 47, 119, 10},
    {0, GroupBox, " Confirmation ", 7, 64, 150, 38},
    {1087, CheckBox, "&Confirm Activation/Deactivation", 13, 75, 119, 10},
    {1102, CheckBox, "Confirm &Job Deletion", 13, 87, 81, 10},
    {0, GroupBox, " Drag && Drop", 7, 104, 150, 27},
    {1103, RadioButton, "&Above", 13, 116, 37, 10, kNoTabStop},
    {1104, RadioButton, "&Below", 70, 116, 35, 10, kNoTabStop},
    // beyond dialog 153: the live updates of the jobs table and the job summary
    {0, GroupBox, " Progress ", 7, 133, 150, 27},
    {0, Text, "Refresh every", 13, 145, 46, 8},
    {kProgressId, Edit, "", 61, 142, 30, 14, kDigitsOnly},
    {0, Text, "second(s), 0 = off", 94, 145, 60, 8},
    // what a connection lost to the manager does
    {0, GroupBox, " Lost Connection ", 7, 163, 150, 25},
    {kReconnectId, CheckBox, "&Reconnect automatically", 13, 174, 119, 10},
    // and which events the desktop is told of
    {0, GroupBox, " Notifications ", 7, 191, 150, 50},
    {kNotifyCompletedId, CheckBox, "When a job co&mpletes", 13, 203, 119, 10},
    {kNotifyFailedId, CheckBox, "When a &server fails", 13, 215, 119, 10},
    {kNotifyLostId, CheckBox, "When the co&nnection is lost", 13, 227, 119, 10},
    {1, DefaultButton, "OK", 23, 248, 50, 14},
    {2, Button, "Cancel", 92, 248, 50, 14},
};
// The size leaves a margin of 7 around the items: the group boxes end at 7 + 150 = 157 of 164, the
// buttons at 248 + 14 = 262 of 269. A new row means moving the buttons and raising the height by
// the same amount.
constexpr DialogTemplate kTemplate{164, 269, kItems};

// The change handlers parse at most this many characters of a number field.
constexpr int kMaxRateText = 63;
constexpr int kMinRate = 1;
constexpr int kMaxRate = 30;
constexpr int kDropAbove = 0; // index in the radio group: "&Above" = BEFORE, "&Below" = AFTER
constexpr int kDropBelow = 1;

} // namespace

// The button group is a child of the dialog, which deletes it.
CPreferencesDlg::CPreferencesDlg(const Preferences& preferences, QWidget* parent)
    : QDialog(parent), base_(preferences), drop_(new QButtonGroup(this)) {
    setWindowTitle("User Preferences");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    BuildTemplate(*this, kTemplate);
    // The ids here must match those in kItems, since the pointers are used below without a check.
    enabled_ = FindControl<QCheckBox>(*this, 1085);
    rate_ = FindControl<QLineEdit>(*this, 1090);
    autoConnect_ = FindControl<QCheckBox>(*this, 1086);
    confirmActivation_ = FindControl<QCheckBox>(*this, 1087);
    confirmDeletion_ = FindControl<QCheckBox>(*this, 1102);
    progress_ = FindControl<QLineEdit>(*this, kProgressId);
    notifyCompleted_ = FindControl<QCheckBox>(*this, kNotifyCompletedId);
    notifyFailed_ = FindControl<QCheckBox>(*this, kNotifyFailedId);
    notifyLost_ = FindControl<QCheckBox>(*this, kNotifyLostId);
    reconnect_ = FindControl<QCheckBox>(*this, kReconnectId);
    // The group makes the two radios exclusive, and the ids given here are what checkedId()
    // returns in Values().
    drop_->addButton(FindControl<QRadioButton>(*this, 1103), kDropAbove);
    drop_->addButton(FindControl<QRadioButton>(*this, 1104), kDropBelow);
    connect(FindControl<QPushButton>(*this, 1), &QPushButton::clicked, this, &QDialog::accept);
    connect(FindControl<QPushButton>(*this, 2), &QPushButton::clicked, this, &QDialog::reject);

    // Filled before the change handlers are connected, so loading a value does not trigger a
    // correction halfway through.
    enabled_->setChecked(preferences.autoRefresh);
    rate_->setText(QString::number(preferences.refreshRate));
    autoConnect_->setChecked(preferences.autoConnect);
    confirmActivation_->setChecked(preferences.confirmActivation);
    confirmDeletion_->setChecked(preferences.confirmDeletion);
    // Any position other than After selects "Above".
    drop_->button(preferences.drop == DropPosition::After ? kDropBelow : kDropAbove)
        ->setChecked(true);
    rate_->setEnabled(preferences.autoRefresh);
    progress_->setText(QString::number(preferences.progressRefresh));
    notifyCompleted_->setChecked(preferences.notifyJobCompleted);
    notifyFailed_->setChecked(preferences.notifyServerFailed);
    notifyLost_->setChecked(preferences.notifyConnectionLost);
    reconnect_->setChecked(preferences.reconnect);

    // clicked comes from the operator and not from setChecked, which is why the rate field's first
    // enabled state is set by hand above.
    connect(enabled_, &QCheckBox::clicked, this, &CPreferencesDlg::OnEnabledClicked);
    connect(rate_, &QLineEdit::textChanged, this, &CPreferencesDlg::OnRateUpdate);
    // Only the upper end is corrected: 3601 becomes 3600, while an empty field is left alone and
    // counts as 0. The setText runs this handler once more, finds 3600 in range and stops.
    connect(progress_, &QLineEdit::textChanged, this, [this] {
        if (ProfileAtoi(progress_->text().left(kMaxRateText).toStdString()) > kMaxProgress) {
            progress_->setText(QString::number(kMaxProgress));
        }
    });
    // The handler was not yet connected when the rate was filled in, so a stored rate out of
    // range, say 45, is brought to 30 here.
    OnRateUpdate();
}

Preferences CPreferencesDlg::Values() const {
    Preferences p = base_; // what the dialog does not show stays as it was
    p.progressRefresh = ProfileAtoi(progress_->text().toStdString()); // empty: 0, off
    p.autoConnect = autoConnect_->isChecked();
    p.autoRefresh = enabled_->isChecked();
    // Read even when the field is disabled, so switching auto refresh off keeps the rate. Nothing
    // is clamped here; OnRateUpdate corrects the field as it changes.
    p.refreshRate = ProfileAtoi(rate_->text().toStdString());
    p.confirmActivation = confirmActivation_->isChecked();
    p.confirmDeletion = confirmDeletion_->isChecked();
    p.drop = drop_->checkedId() == kDropBelow ? DropPosition::After : DropPosition::Before;
    p.notifyJobCompleted = notifyCompleted_->isChecked();
    p.notifyServerFailed = notifyFailed_->isChecked();
    p.notifyConnectionLost = notifyLost_->isChecked();
    p.reconnect = reconnect_->isChecked();
    return p;
}

// Only the access to the field changes; the number in it stays for when auto refresh is switched
// on again.
void CPreferencesDlg::OnEnabledClicked() {
    rate_->setEnabled(enabled_->isChecked());
}

// Runs on each change of the text, so a correction shows at once: "45" turns into 30, "0" into 1.
// Each setText calls this method again, and that ends because both limits are themselves in range.
void CPreferencesDlg::OnRateUpdate() {
    // ProfileAtoi saturates, so a long pasted number reads as "too big", not as garbage
    const int rate = ProfileAtoi(rate_->text().left(kMaxRateText).toStdString());
    if (rate > kMaxRate) {
        rate_->setText(QString::number(kMaxRate));
    } else if (rate < kMinRate) {
        rate_->setText(QString::number(kMinRate));
    }
}

// The values are read after exec() returns, while the dialog and its controls still exist.
std::optional<Preferences> RunPreferencesDialog(const Preferences& current, QWidget* parent) {
    CPreferencesDlg dialog(current, parent);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.Values();
}

// A changed rate counts even when auto refresh is off both before and after. The progress interval
// is not compared here.
bool RefreshTimerNeedsRestart(const Preferences& before, const Preferences& after) {
    return before.autoRefresh != after.autoRefresh || before.refreshRate != after.refreshRate;
}
