#pragma once
// CPropertyListCtrl: the PROPERTY/VALUE list of the details pane, in blue. A view over its own
// rows, not one widget item per row: the rows a fill adds (PropertyRows), or a log file's rows
// parsed as they are shown (LogRowModel). It is a table view because a tree view keeps an entry
// for every row and lays them all out again whenever rows are added, which a log of a million
// lines, growing at each fetch, cannot afford.

#include "details/log_row_model.h"
#include "details/property_rows.h"

#include <QColor>
#include <QTableView>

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

  protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void SetRowHeight();
    void SetTextColor();
    void FitValueColumn();

    PropertyRows* rows_;
    LogRowModel* log_;
    int valueWidth_ = 0; // VALUE's least width, 0 until the widths are set
};
