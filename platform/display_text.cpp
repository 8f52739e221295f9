/*
 * Decodes the bytes as UTF-8 and takes a replacement character in the result for invalid input.
 */
#include "display_text.h"

#include <QByteArray>

QString NameToDisplay(std::string_view bytes) {
    const QByteArray raw(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QString text = QString::fromUtf8(raw);
    if (text.contains(QChar::ReplacementCharacter)) {
        return QString::fromLatin1(raw);
    }
    return text;
}
