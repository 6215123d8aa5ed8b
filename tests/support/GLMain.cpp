#include <QApplication>
#include "CCFBWebView.h"
#include "CCGLView.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    CCGLView::PrepareApplication();
    CCFBWebView::PrepareApplication();

    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
