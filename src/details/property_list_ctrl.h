#pragma once
// CPropertyListCtrl: the PROPERTY/VALUE list of the details pane, in blue. A view over its own
// rows, so a log of 100,000 lines is a vector of strings and not 100,000 widget items.

#include <QAbstractTableModel>
#include <QTreeView>

#include <string>
#include <vector>

class PropertyRows : public QAbstractTableModel {
  public:
    explicit PropertyRows(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    struct Row {
        std::string property;
        std::string value;
    };
    // Rows added between Begin and End appear together at End; outside, each at once.
    void BeginBatch() { batching_ = true; }
    void EndBatch();
    int Add(Row row); // the position it got
    void RemoveAll();
    int Count() const { return static_cast<int>(rows_.size() + pending_.size()); }
    const Row& At(int i) const;

    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    std::vector<Row> rows_;
    std::vector<Row> pending_;
    bool batching_ = false;
};

class CPropertyListCtrl : public QTreeView {
  public:
    explicit CPropertyListCtrl(QWidget* parent = nullptr);
    PropertyRows* Rows() { return rows_; }
    // Sets the column widths from the list's width: a third and two thirds, once.
    void SetColumnWidths(int width);

  private:
    PropertyRows* rows_;
};
