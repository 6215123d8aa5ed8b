// Drives the login page's embedded browser from a test: scripts in the page's own world, real
// mouse clicks and key presses on the browser's widget.
#ifndef WEBPAGEDRIVER_H
#define WEBPAGEDRIVER_H

#include "CCFBWebView.h"
#include "TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <utility>

namespace WebPageDriver
{
// Runs a script in the page's own world and waits for its answer.
inline QVariant evaluate(CCFBWebView *view, const QString &script)
{
    QVariant result;
    bool done = false;
    if (view == nullptr || view->closed)
    {
        return result;
    }
    QPointer<CCFBWebView> guard(view);
    view->webView->page()->runJavaScript(script, QWebEngineScript::MainWorld, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    waitFor([&] { return done || guard == nullptr || guard->closed; }, 10000);
    return result;
}

// The page has loaded completely, or the view has closed (or gone).
inline bool pageReady(const QPointer<CCFBWebView> &view)
{
    return view == nullptr || view->closed || (view->progress == 100 && evaluate(view, "document.readyState").toString() == "complete");
}

inline QString fieldValue(CCFBWebView *view, const char *id)
{
    return evaluate(view, QString("document.getElementById('%1') ? document.getElementById('%1').value : null").arg(id)).toString();
}

// A real click in the middle of the page element: mouse events on the browser's widget.
inline void click(CCFBWebView *view, const char *id)
{
    const QVariantList box = evaluate(view, QString("(function(){var r=document.getElementById('%1').getBoundingClientRect();"
                                                    "return [r.left + r.width / 2, r.top + r.height / 2];})()")
                                                .arg(id))
                                 .toList();
    ASSERT_EQ(2, box.size()) << id;
    const QPointF point(box[0].toDouble(), box[1].toDouble());
    QWidget *target = view->webView->focusProxy();
    ASSERT_NE(nullptr, target);
    const QPointF global = target->mapToGlobal(point);
    QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

// Typing into the focused field, key by key.
inline void type(CCFBWebView *view, const QString &text)
{
    QWidget *target = view->webView->focusProxy();
    for (const QChar c : text)
    {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    }
}
// Empties the field as a person does: a click into it, Ctrl+A and Backspace.
inline void clearField(CCFBWebView *view, const char *id)
{
    click(view, id);
    QWidget *target = view->webView->focusProxy();
    for (const auto &key : {std::make_pair(Qt::Key_A, Qt::ControlModifier), std::make_pair(Qt::Key_Backspace, Qt::NoModifier)})
    {
        QKeyEvent press(QEvent::KeyPress, key.first, key.second);
        QKeyEvent release(QEvent::KeyRelease, key.first, key.second);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    }
}
} // namespace WebPageDriver

#endif
