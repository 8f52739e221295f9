#pragma once
// CReportDlg: " Report Generation ", dialog 155. It holds the report command's choices while
// the operator edits them; Browse asks the prompter for the output file.

#include <QDialog>

#include <string>

class Prompter;
class QButtonGroup;
class QCheckBox;
class QLineEdit;

struct ReportDialogValues {
    std::string outputFile;
    bool useQuotes = false;
    int headerType = -1; // index of the checked button: 0 "Long", 1 "Short", -1 none
    int delimiter = -1;  // 0 "Tab", 1 "Comma", 2 "Space", -1 none
    bool operator==(const ReportDialogValues&) const = default;
};

class CReportDlg : public QDialog {
  public:
    // `defaultPath` is the folder Browse starts in (none when empty).
    CReportDlg(Prompter& prompter, std::string defaultPath, QWidget* parent = nullptr);

    // A choice outside the buttons checks none of them.
    void SetValues(const ReportDialogValues& values);
    ReportDialogValues Values() const;

    void OnBrowse();

  private:
    Prompter& prompter_;
    std::string defaultPath_;
    QButtonGroup* header_;
    QButtonGroup* delimiter_;
    QCheckBox* quotes_ = nullptr;
    QLineEdit* output_ = nullptr;
};
