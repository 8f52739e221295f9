/*
 * Writes a SYSTEMTIME as one line in the system locale's long formats, with plain numbers for a
 * half that is out of range.
 */
#include "system_time_format.h"

#include <QDate>
#include <QLocale>
#include <QTime>

std::string FormatSystemTime(const SYSTEMTIME& t) {
    const QLocale locale = QLocale::system();
    const QDate date(t.wYear, t.wMonth, t.wDay);
    const QTime time(t.wHour, t.wMinute, t.wSecond);
    // the long time format without the time zone, which a SYSTEMTIME does not carry
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // Without its t, "h:mm:ss AP t" ends in a space, which trimmed() drops below.
    timeFormat.remove(QLatin1Char('t')).replace(QStringLiteral("  "), QStringLiteral(" "));
    // An all-zero SYSTEMTIME gives "0/0/0" here, while its time is a valid midnight and takes the
    // locale's format.
    QString dateText = date.isValid() ? locale.toString(date, QLocale::LongFormat)
                                      : QString("%1/%2/%3").arg(t.wMonth).arg(t.wDay).arg(t.wYear);
    QString timeText = time.isValid()
                           ? locale.toString(time, timeFormat.trimmed())
                           : QString("%1:%2:%3").arg(t.wHour).arg(t.wMinute).arg(t.wSecond);
    return dateText.left(127).toStdString() + " " + timeText.left(127).toStdString();
}
