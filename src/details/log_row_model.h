#pragma once
// LogRowModel: the log tab's rows as a table model over a LogIndex. Only the rows the list asks
// for are read from the cache file and parsed, and the last few hundred are kept parsed, so
// showing a log costs one pass over the file, and showing it again after a fetch costs what
// the fetch added.

#include "details/log_index.h"
#include "details/tab_fills.h"

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <string>

class LogRowModel : public QAbstractTableModel {
  public:
    explicit LogRowModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // Shows the log at `path` read by `grammar`. The same file, grown only at its end, keeps
    // its rows and gains the new ones; anything else is shown afresh. false when the file
    // cannot be read; there are no rows then.
    bool Show(const std::string& path, const LogGrammar& grammar);
    void Clear();
    int Count() const { return shown_; }
    // A row's texts, the label without the list's indent, parsed when first asked for.
    const DetailRow& Row(int row) const;

    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    struct Parsed {
        int row = -1;
        DetailRow texts;
        QString label; // as shown, with the indent
        QString value;
    };
    const Parsed& Parse(int row) const;
    void Forget(int fromRow);

    LogIndex index_;
    int shown_ = 0; // rows the view has been told about
    // a view asks for each row it paints several times, once per role and column
    mutable std::array<Parsed, 512> parsed_;
    mutable std::string line_;
};
