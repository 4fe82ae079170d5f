#pragma once
// The picture shown while the main window initialises: run modally, it
// closes itself as if OK were pressed once its time is up. No controls; it
// can be dragged by any point.

#include <windows.h>

#include "controls/SkinDialog.h"

class CSplashWindow : public CSkinDialog {
public:
    static constexpr UINT_PTR kTimerId = 103;
    static constexpr UINT kShowMilliseconds = 2500;

    // `showMilliseconds`: how long the splash stays (tests shorten it).
    explicit CSplashWindow(UINT showMilliseconds = kShowMilliseconds);

protected:
    BOOL OnInitDialog() override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    LRESULT OnTimer(WPARAM wParam, LPARAM lParam);

    static const framework::MessageEntry<CSplashWindow> kMessages[];

    const UINT showMilliseconds_;
};
