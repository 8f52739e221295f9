#pragma once
// CPropertyListCtrl: the PROPERTY/VALUE list of the details pane, in blue. A view over its own
// rows, not one widget item per row: the rows a fill adds (PropertyRows), or a log file's rows
// parsed as they are shown (LogRowModel). It is a table view because a tree view keeps an entry
// for every row and lays them all out again whenever rows are added, which a log of a million
// lines, growing at each fetch, cannot afford.
//
// A log's rows can be chosen several at a time with the mouse and copied as text with Ctrl+C,
// wherever the focus is in the window (it stays in the tree) but for a text field; its error
// rows are drawn in a red that reads on the list's base, and the rows a find holds on a light
// tint of the palette's highlight.

#include "details/log_row_model.h"
#include "details/property_rows.h"

#include <QColor>
#include <QTableView>

#include <functional>

class QShortcut;

class CPropertyListCtrl : public QTableView {
  public:
    explicit CPropertyListCtrl(QWidget* parent = nullptr);
    PropertyRows* Rows() { return rows_; }
    LogRowModel* Log() { return log_; }
    // Which of the two the list shows; the column widths stay.
    void ShowLog(bool log);
    bool ShowingLog() const { return model() == log_; }
    // Sets the column widths from the list's width: a third and two thirds. PROPERTY keeps its
    // width (until the operator drags it); VALUE never gets narrower than its two thirds and
    // reaches the right edge whenever the list is wider than both.
    void SetColumnWidths(int width);

    // The text colour on a base colour: pure blue on a light base; on a dark one, where pure
    // blue is hard to read, a blue lightened just as far as it reads well.
    static QColor TextColor(const QColor& base);
    // The colour of error rows on a base colour: pure red where it reads well; else the red,
    // darkened on a light base or lightened on a dark one, just as far as it reads well.
    static QColor ErrorColor(const QColor& base);
    // The background of the rows a find holds: the highlight, faint enough that the text on it
    // and the selected row's full highlight stay apart.
    static QColor FoundColor(const QColor& highlight);

    // A log's chosen rows as text: a line each, "label<TAB>value" as the row shows them,
    // without the label's indent; empty when none is chosen or no log is shown.
    QString SelectedRowsText() const;
    // Puts them on the clipboard (Ctrl+C); false when there are none.
    bool CopySelectedRows();
    // Makes `row` the current row, the only one chosen, and brings it into view (to the middle,
    // when it was out of view).
    void SelectRow(int row);

    // Told when the current row changes, whoever changed it.
    std::function<void()> onCurrentRowChanged;

  protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

  private:
    void SetRowHeight();
    void SetTextColor();
    void FitValueColumn();
    // Ctrl+C is the list's only while a log's rows are chosen; else it is the focused widget's.
    void UpdateCopy();

    PropertyRows* rows_;
    LogRowModel* log_;
    QShortcut* copy_;
    int valueWidth_ = 0; // VALUE's least width, 0 until the widths are set
};
