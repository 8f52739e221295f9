#pragma once
// CManagerToolBar: the tool bar with the manager box, an editable drop-down list of the
// network managers the operator knows, kept sorted, 256 characters at most.
//
// A manager name is bytes: what the settings file holds and what goes on the wire. Each entry
// keeps its bytes and shows them as the tree shows names (UTF-8 when valid, else Latin-1), so
// a name that is not UTF-8 comes back and is sent exactly as it was. What the operator types
// is sent as UTF-8.

#include <QComboBox>
#include <QToolBar>

#include <array>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QLineEdit;

class CManagerToolBar : public QToolBar {
  public:
    static constexpr int kSlots = 13;
    static constexpr int kActivateSlot = 5;

    explicit CManagerToolBar(QWidget* parent = nullptr);

    QComboBox* ManagerBox() { return box_; }
    // The jobs filter after the manager box: what the operator types keeps the jobs whose
    // name, submitter or state words hold it, in the tree and the jobs table. Escape clears it.
    QLineEdit* FilterBox() { return filter_; }
    // Puts a command's button into a slot, in slot order (the other slots are separators).
    void SetButton(int slot, QAction* action);
    // The command id of a slot: its button's id, 0 for a separator (5001 for slot 0).
    int SlotCommand(int slot) const;
    QAction* SlotAction(int slot) const { return actions_[static_cast<size_t>(slot)]; }
    // Retargets the Activate/Deactivate button to another command, keeping its image.
    void RetargetActivateButton(int command);

    std::vector<std::string> ManagerList() const;
    void AddManagerSorted(const std::string& name);
    // The edit field's text as bytes.
    std::string ManagerText() const;
    void SetManagerText(const std::string& name);

    // Set by the main window: the keys of the manager box.
    std::function<void()> onEnter;
    std::function<void()> onEscape;
    // The edit text changed (trimmed) or an entry was picked (untrimmed).
    std::function<void(const std::string&)> onManagerTextChanged;
    // The filter's text changed, as bytes (UTF-8).
    std::function<void(const std::string&)> onFilterChanged;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The bytes behind a shown text: the entry or the name last set that shows it, else the
    // text in UTF-8.
    std::string BytesOf(const QString& shown) const;

    QComboBox* box_;
    QLineEdit* filter_;
    QString setShown_; // what SetManagerText last showed, for the bytes behind it
    std::string setBytes_;
    std::array<QAction*, kSlots> actions_{};
    std::array<int, kSlots> ids_{};
};
