#pragma once
// CPreferencesDlg: "User Preferences", dialog 153. It edits a copy of the main window's
// preferences; the main window takes them back after OK and decides about its refresh timer.

#include "settings/settings.h"

#include <QDialog>

#include <optional>

class QButtonGroup;
class QCheckBox;
class QLineEdit;

class CPreferencesDlg : public QDialog {
  public:
    explicit CPreferencesDlg(const Preferences& preferences, QWidget* parent = nullptr);

    // What OK copies back: the rate as the field's number, the drop position from the radios.
    Preferences Values() const;

  private:
    void OnEnabledClicked();
    // Keeps the rate from 1 to 30 while the operator types; an empty field becomes 1.
    void OnRateUpdate();

    QCheckBox* enabled_ = nullptr;
    QLineEdit* rate_ = nullptr;
    QCheckBox* autoConnect_ = nullptr;
    QCheckBox* confirmActivation_ = nullptr;
    QCheckBox* confirmDeletion_ = nullptr;
    QLineEdit* progress_ = nullptr;
    QCheckBox* notifyCompleted_ = nullptr;
    QCheckBox* notifyFailed_ = nullptr;
    QCheckBox* notifyLost_ = nullptr;
    QCheckBox* reconnect_ = nullptr;
    Preferences base_;
    QButtonGroup* drop_;
};

// Runs the dialog over `current`; the new preferences after OK, none after Cancel or close.
std::optional<Preferences> RunPreferencesDialog(const Preferences& current, QWidget* parent);

// Whether OK must restart the auto-refresh timer: only a change of auto refresh or of the rate
// does, so OK without changes leaves the time to the next refresh as it was.
bool RefreshTimerNeedsRestart(const Preferences& before, const Preferences& after);
