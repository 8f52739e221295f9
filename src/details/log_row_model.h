#pragma once
// LogRowModel: the log tab's rows as a table model over a LogIndex. Only the rows the list asks
// for are read from the cache file and parsed, and the last few hundred are kept parsed, so
// showing a log costs one pass over the file, and showing it again after a fetch costs what
// the fetch added.
//
// It also shows what the find bar asks of it: the rows holding a text, marked with a background,
// and, on request, only the error rows. Both are kept as sorted lists of rows, brought up to date
// with the rows a fetch adds, so a million-line log stays as quick to show and to scroll.

#include "details/log_index.h"
#include "details/log_search.h"
#include "details/tab_fills.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QTimer>

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class LogRowModel : public QAbstractTableModel {
  public:
    // Roles a view or a test can ask besides the texts and colours: whether a row holds the
    // text found, whether it is an error row (both bool).
    static constexpr int kFoundRole = Qt::UserRole + 1;
    static constexpr int kErrorRole = Qt::UserRole + 2;

    explicit LogRowModel(QObject* parent = nullptr);

    // Shows the log at `path` read by `grammar`. The same file, grown only at its end, keeps
    // its rows and gains the new ones; anything else is shown afresh. false when the file
    // cannot be read; there are no rows then. The text found and the errors-only choice stay,
    // and cover the rows shown now.
    bool Show(const std::string& path, const LogGrammar& grammar);
    void Clear();
    // Rows shown: all the log's, or its error rows while only they are shown.
    int Count() const;
    // A shown row's texts, the label without the list's indent, parsed when first asked for.
    const DetailRow& Row(int row) const;

    // --- finding ---
    // Finds `text` in the rows (LogSearch says how); an empty text finds nothing. A search
    // runs in slices of a few milliseconds between the window's events, the first at once (a
    // log of some thousand lines is searched in it), so typing into a huge log does not stall
    // the window; what it found so far shows as it goes. So does a search of the rows a fetch
    // added.
    void Find(std::string_view text);
    bool Searching() const { return !search_.Done(); }
    // Told after each slice of a search, and when a search ends.
    std::function<void()> onSearched;
    // The shown rows that hold the text found, in order.
    const std::vector<int>& Found() const;
    bool IsFound(int row) const;

    // --- the error rows only ---
    void SetErrorsOnly(bool only);
    bool ErrorsOnly() const { return errorsOnly_; }
    // The log's row of a shown row.
    int LogRow(int row) const;
    // The shown row of a log's row or, when that row is not shown, of the first after it that
    // is; Count() when there is none.
    int ShownRowFrom(int logRow) const;

    // The shown rows `rows` (ascending) as text, a line each: the label without its indent, a
    // tab, the value, a line end.
    QString RowsText(const std::vector<int>& rows) const;

    // The text colour of error rows and the background of rows found; an invalid colour leaves
    // the list's own.
    void SetColors(const QColor& error, const QColor& found);

    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    struct Parsed {
        int row = -1; // the log's row
        DetailRow texts;
        QString label; // as shown, with the indent
        QString value;
        bool error = false;
    };
    const Parsed& Parse(int logRow) const;
    void Forget(int fromRow);
    // Brings the error rows up to the log's rows.
    void FindErrors();
    // The rows found, as shown rows, after the text, the rows or the choice changed.
    void MapFound();
    void FoundChanged();
    // One slice of the search, the next one queued while it is not done.
    void RunSearch();

    LogIndex index_;
    int logRows_ = 0; // the log's rows the view has been told about
    bool errorsOnly_ = false;
    std::vector<int> errors_; // the log's error rows among its first errorsFound_
    size_t errorsFound_ = 0;
    LogSearch search_;
    QTimer searchTimer_;
    size_t foundTold_ = 0;        // rows found when the view was last told
    std::vector<int> foundShown_; // while only errors are shown: the rows found among them
    QColor errorColor_;
    QColor foundColor_;
    // a view asks for each row it paints several times, once per role and column
    mutable std::array<Parsed, 512> parsed_;
    mutable std::string line_;
};
