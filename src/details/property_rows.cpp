/*
 * Keeps the list's rows as slices of one string and serves them to the view as a two-column table.
 * Add appends a row's texts and records their offsets; At turns these back into views, from which
 * data builds the strings shown. The view is given only the first shown_ rows, so a batch stays
 * out of sight until EndBatch announces it in one insertion.
 */
#include "property_rows.h"

#include "platform/display_text.h"

void PropertyRows::EndBatch() {
    batching_ = false;
    const int total = static_cast<int>(rows_.size());
    // An empty batch must stop here: with 5 rows held and 5 shown, the range would run from 5 to
    // 4, which beginInsertRows does not accept.
    if (total == shown_) {
        return;
    }
    beginInsertRows(QModelIndex(), shown_, total - 1);
    shown_ = total;
    endInsertRows();
}

int PropertyRows::Add(std::string_view property, std::string_view value, bool indented) {
    const int position = static_cast<int>(rows_.size());
    // The offsets are taken before the append: with 10 bytes held, "Name" and "abc" give property
    // 10, value 14.
    const Row row{static_cast<uint32_t>(text_.size()), static_cast<uint32_t>(property.size()),
                  static_cast<uint32_t>(text_.size() + property.size()),
                  static_cast<uint32_t>(value.size()), indented};
    text_.append(property).append(value);
    if (batching_) {
        rows_.push_back(row);
    } else {
        beginInsertRows(QModelIndex(), position, position);
        rows_.push_back(row);
        shown_ = position + 1;
        endInsertRows();
    }
    return position;
}

void PropertyRows::RemoveAll() {
    // one reset for all rows, no notice per row
    beginResetModel();
    rows_.clear();
    text_.clear();
    shown_ = 0;
    endResetModel();
}

// The views point into text_, so they hold only until the next Add or RemoveAll; `i` must be below
// Count().
PropertyRows::RowText PropertyRows::At(int i) const {
    const Row& r = rows_[static_cast<size_t>(i)];
    const std::string_view text(text_);
    return {text.substr(r.property, r.propertyLength), text.substr(r.value, r.valueLength),
            r.indented};
}

int PropertyRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shown_;
}

int PropertyRows::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant PropertyRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= shown_) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        const RowText row = At(index.row());
        if (index.column() == 1) {
            return NameToDisplay(row.value);
        }
        const QString label = NameToDisplay(row.property);
        return row.indented ? QLatin1String(kIndent) + label : label;
    }
    return {};
}

QVariant PropertyRows::headerData(int section, Qt::Orientation orientation, int role) const {
    return Header(section, orientation, role);
}

QVariant PropertyRows::Header(int section, Qt::Orientation orientation, int role) {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return section == 0 ? QStringLiteral("PROPERTY") : QStringLiteral("VALUE");
    }
    return {};
}
