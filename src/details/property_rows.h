#pragma once
// The rows of the details list: one block of text and a table of offsets, so a log of 100,000
// lines is not 200,000 separate strings. A table model for CPropertyListCtrl.

#include <QAbstractTableModel>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class PropertyRows : public QAbstractTableModel {
  public:
    explicit PropertyRows(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // A property row's label is kept without its six-space indent, which is added when the
    // row is shown.
    static constexpr const char* kIndent = "      ";
    // The label with its indent holds at most 127 characters; a longer one is cut.
    static constexpr size_t kMaxLabel = 127 - std::char_traits<char>::length(kIndent);
    struct RowText {
        std::string_view property;
        std::string_view value;
        bool indented;
    };

    // Rows added between Begin and End appear together at End; outside, each at once.
    void BeginBatch() { batching_ = true; }
    void EndBatch();
    int Add(std::string_view property, std::string_view value, bool indented);
    void RemoveAll();
    int Count() const { return static_cast<int>(rows_.size()); }
    RowText At(int i) const;

    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // The column headings every model of the details list shows.
    static QVariant Header(int section, Qt::Orientation orientation, int role);

  private:
    struct Row {
        uint32_t property; // offset into text_
        uint32_t propertyLength;
        uint32_t value;
        uint32_t valueLength;
        bool indented;
    };
    std::string text_; // every row's texts, one after another
    std::vector<Row> rows_;
    int shown_ = 0; // rows the view has been told about
    bool batching_ = false;
};
