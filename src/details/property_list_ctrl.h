#pragma once
// CPropertyListCtrl: the PROPERTY/VALUE list of the details pane, in blue. A view over its own
// rows (PropertyRows), not one widget item per row.

#include "details/property_rows.h"

#include <QTreeView>

class CPropertyListCtrl : public QTreeView {
  public:
    explicit CPropertyListCtrl(QWidget* parent = nullptr);
    PropertyRows* Rows() { return rows_; }
    // Sets the column widths from the list's width: a third and two thirds, once.
    void SetColumnWidths(int width);

  private:
    PropertyRows* rows_;
};
