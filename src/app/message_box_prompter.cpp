#include "message_box_prompter.h"

#include <QApplication>
#include <QMessageBox>

PromptAnswer MessageBoxPrompter::Message(std::string_view text, std::string_view caption,
                                         MessageIcon icon, PromptButtons buttons) {
    QMessageBox::Icon qicon = QMessageBox::Information;
    switch (icon) {
    case MessageIcon::Warning:
        qicon = QMessageBox::Warning;
        break;
    case MessageIcon::Error:
        qicon = QMessageBox::Critical;
        break;
    case MessageIcon::Question:
        qicon = QMessageBox::Question;
        break;
    case MessageIcon::Information:
        break;
    }
    const bool yesNo = buttons == PromptButtons::YesNo;
    QMessageBox box(qicon,
                    QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                    yesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok, owner_);
    // a box is answered with the arrow, whatever the exchange around it shows
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int answer = box.exec();
    QApplication::restoreOverrideCursor();
    if (!yesNo) {
        return PromptAnswer::Ok;
    }
    return answer == QMessageBox::Yes ? PromptAnswer::Yes : PromptAnswer::No;
}
