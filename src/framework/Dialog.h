#pragma once
// Base of every dialog window: built from a dialog template of the program's
// resources, run modally (DoModal) or created modeless (Create). The static
// dialog procedure binds the object to its window at WM_INITDIALOG and unbinds
// it at WM_NCDESTROY, so the object must outlive its window; a modeless
// dialog still open when the object goes is destroyed by the destructor.
//
// Messages are routed through the class's table (OnMessage). Notifications,
// owner-draw and colour requests of a child control attached to a CControl are
// first reflected to that control (framework::Reflected); what it leaves goes
// to the dialog's table; what nobody handles goes to the dialog manager.
//
// A derived class declares its table and routes through it:
//
//   class CAboutBox : public framework::CDialog {
//   public:
//       CAboutBox() : CDialog(IDD_ABOUTBOX) {}
//   private:
//       bool OnInitDialog() override;                       // attach controls here
//       void OnClose() { EndDialog(IDCANCEL); }
//       static const framework::MessageEntry<CAboutBox> kMessages[];
//       bool OnMessage(UINT m, WPARAM w, LPARAM l, LRESULT& r) override;
//   };
//
//   // AboutBox.cpp: the table, then the lookup (it needs the table's size)
//   const framework::MessageEntry<CAboutBox> CAboutBox::kMessages[] = {
//       {WM_COMMAND, IDCANCEL, BN_CLICKED, &CAboutBox::OnClose},
//   };
//   bool CAboutBox::OnMessage(UINT m, WPARAM w, LPARAM l, LRESULT& r) {
//       return framework::RouteMessage(this, kMessages, m, w, l, r) || CDialog::OnMessage(m, w, l, r);
//   }

#include <windows.h>

#include "framework/MessageTable.h"

namespace framework {

class CDialog {
public:
    explicit CDialog(int templateId) : templateId_(templateId) {}
    virtual ~CDialog();
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Runs the dialog modally; the result given to EndDialog, or -1 when the
    // window could not be created.
    INT_PTR DoModal(HWND owner);
    // Creates the dialog modeless (child or pop-up as its template says);
    // false when the window could not be created or already exists.
    bool Create(HWND parent);
    // Destroys a modeless dialog's window.
    void Destroy();
    // Ends a modal run with `result`.
    void EndDialog(INT_PTR result);

    HWND Handle() const { return window_; }
    HWND Item(int id) const { return ::GetDlgItem(window_, id); }
    int TemplateId() const { return templateId_; }

protected:
    // Called at WM_INITDIALOG with the window bound; attach controls here.
    // The result is WM_INITDIALOG's: TRUE lets the dialog manager set the focus.
    virtual BOOL OnInitDialog() { return TRUE; }
    // The class's table lookup; derived classes chain to their base's.
    virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Called at WM_NCDESTROY, just before the object is unbound.
    virtual void OnDestroyed() {}

    // Marks the message being handled as unhandled, so the dialog manager's
    // default processing runs after the handler returns.
    void PassToDefault();

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    const int templateId_;
    HWND window_ = nullptr;
    bool modal_ = false;
    bool* passToDefault_ = nullptr;   // flag of the message being handled
};

}  // namespace framework
