#pragma once

#include <QAction>
#include <QObject>
#include <QString>
#include <gtest/gtest.h>

namespace hmr::test {

// A window's control found by its object name, as the tools that drive a
// window find it; owner is a pointer or a smart pointer to the window.
template <typename Control, typename Owner> Control* named(const Owner& owner, const char* name)
{
    Control* control = (&*owner)->template findChild<Control*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << "no control named " << name;
    return control;
}

// A menu item by its array ("mnuF") and its index in the menu, separators
// counted.
template <typename Owner> QAction* menuItem(const Owner& owner, const char* array, int index)
{
    const QString name = QString::fromLatin1(array) + u'_' + QString::number(index);
    QAction* item = (&*owner)->template findChild<QAction*>(name);
    EXPECT_NE(item, nullptr) << "no menu item " << name.toStdString();
    return item;
}

} // namespace hmr::test
