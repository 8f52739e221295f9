#include "about_dlg.h"

#include "platform/dialog_units.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {
// dialog 100 in dialog units: x, y, width, height
struct Control {
    int x, y, w, h;
};
constexpr Control kDialog{0, 0, 193, 95};
constexpr Control kGroup{7, 7, 179, 62};
constexpr Control kLines[] = {
    {12, 17, 169, 8}, {12, 29, 169, 8}, {12, 41, 169, 8}, {12, 53, 169, 8}};
constexpr Control kOk{71, 74, 50, 14};
} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("About Ovra Queue Manager");
    const QFont f = font();
    auto place = [&](QWidget* w, const Control& c) {
        w->setGeometry(DialogUnitsToPixels(f, c.x, c.y, c.w, c.h));
    };
    setFixedSize(DialogUnitsToPixels(f, kDialog.x, kDialog.y, kDialog.w, kDialog.h).size());
    auto* group = new QGroupBox(this);
    place(group, kGroup);
    const char* const lines[] = {
        "Ovra Queue Manager by the Ovra render farm team",
        "Network Renderer Queue Manager",
        "Release 2.0",
        "Free to use and to share; no warranty of any kind.",
    };
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(lines[i], this);
        label->setAlignment(Qt::AlignCenter);
        place(label, kLines[i]);
    }
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("control1");
    ok->setDefault(true);
    place(ok, kOk);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
