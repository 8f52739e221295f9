#pragma once
// The controls of a dialog built from its template, found by their ids: each control's object
// name is "control" followed by its id.

#include <QAbstractButton>
#include <QString>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

template <typename W>
W* Control(QWidget& dialog, int id) {
    W* w = dialog.findChild<W*>(QString("control%1").arg(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

inline void Click(QWidget& dialog, int id) {
    QTest::mouseClick(Control<QAbstractButton>(dialog, id), Qt::LeftButton);
}
