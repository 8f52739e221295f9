#include "message_box_prompter.h"

#include "platform/display_text.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

namespace {
QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
QString Path(const std::string& path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}
// A dialog or box is answered with the arrow, whatever the exchange around it shows.
class ArrowCursor {
  public:
    ArrowCursor() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~ArrowCursor() { QApplication::restoreOverrideCursor(); }
    ArrowCursor(const ArrowCursor&) = delete;
    ArrowCursor& operator=(const ArrowCursor&) = delete;
};
} // namespace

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
    const bool yesNo = buttons != PromptButtons::Ok;
    // Texts carry job and server names from the manager: 8-bit bytes shown as the tree shows
    // them, and never read as markup ("<b>" in a name is part of the name).
    QMessageBox box(qicon, NameToDisplay(caption), NameToDisplay(text),
                    yesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok, owner_);
    box.setTextFormat(Qt::PlainText);
    if (yesNo) {
        // Enter answers the default
        box.setDefaultButton(buttons == PromptButtons::YesNoDefaultNo ? QMessageBox::No
                                                                      : QMessageBox::Yes);
    }
    int answer = 0;
    {
        const ArrowCursor arrow;
        answer = box.exec();
    }
    if (!yesNo) {
        return PromptAnswer::Ok;
    }
    return answer == QMessageBox::Yes ? PromptAnswer::Yes : PromptAnswer::No;
}

std::optional<std::string> MessageBoxPrompter::SaveFileName(const SaveFileRequest& request) {
    QFileDialog dialog(owner_, Text(request.title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt reads the pattern from the parentheses of the description
    QString filter = Text(request.filterDescription);
    const QString pattern = "(" + Text(request.filterPattern) + ")";
    if (!request.filterPattern.empty() && !filter.contains(pattern)) {
        filter += " " + pattern;
    }
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(Text(request.defaultExtension));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.promptOverwrite);
    if (!request.initialFolder.empty()) {
        dialog.setDirectory(Path(request.initialFolder));
    }
    if (!request.initialName.empty()) {
        dialog.selectFile(Path(request.initialName));
    }
    const ArrowCursor arrow;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
}
