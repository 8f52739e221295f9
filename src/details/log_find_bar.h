#pragma once
// CLogFindBar: the find bar under a log's rows. Finds as the operator types (a longer text only
// among the rows the shorter one found), steps to the next or the previous row found round the
// ends of the log, tells "3 of 17", and can show the error rows only. The rows found are the
// list's log model's to keep and to mark; the bar only says what to find and moves the list's
// current row.
//
// Keys: Enter or F3 the next row found, Shift+Enter or Shift+F3 the previous one, Escape closes
// the bar. F3 and Shift+F3 work anywhere in the window while the bar is shown. Ctrl+C in the
// field copies its chosen text, or, with none chosen, the list's chosen rows.

#include <QString>
#include <QWidget>

#include <functional>

class CPropertyListCtrl;
class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

class CLogFindBar : public QWidget {
  public:
    explicit CLogFindBar(CPropertyListCtrl& list, QWidget* parent = nullptr);

    // Puts the focus in the field, its text chosen, and finds that text again.
    void Open();
    // Forgets the rows found, shows every row again, and tells onClose.
    void Close();
    bool IsOpen() const { return open_; }

    // The row found after the current one, or before it, round the ends of the log. Without a
    // current row: the first found from the top of the view on, or the last up to its bottom.
    void FindNext();
    void FindPrevious();
    // The list showed a log again, grown or another: the count is told again.
    void LogShown();

    QLineEdit* Field() const { return field_; }
    QCheckBox* ErrorsOnly() const { return errorsOnly_; }
    QToolButton* NextButton() const { return next_; }
    QToolButton* PreviousButton() const { return previous_; }
    QToolButton* CloseButton() const { return close_; }
    // "3 of 17" while the current row is the third of 17 found, "17 matches" while it is none
    // of them, "No matches" when the text is found nowhere, "Searching..." while a huge log is
    // still being searched, empty without a text.
    QString CountText() const;

    // Told as the bar opens, before its field takes the focus: the pane shows it under the list.
    std::function<void()> onOpen;
    // Told after the bar closed: the pane lays itself out again and the tree takes the focus.
    std::function<void()> onClose;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Search();
    // The log's search went on or ended: the row it was typed for is chosen once found.
    void Searched();
    void Step(bool forward);
    void ShowErrorsOnly(bool only);
    void UpdateCount();

    CPropertyListCtrl& list_;
    QLineEdit* field_;
    QToolButton* previous_;
    QToolButton* next_;
    QLabel* count_;
    QCheckBox* errorsOnly_;
    QToolButton* close_;
    bool open_ = false;
    // Typed: the first row found from anchor_ on (or the first of all) becomes the current one
    // once the search has it.
    bool selectPending_ = false;
    int anchor_ = 0;
};
