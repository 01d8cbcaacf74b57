// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_WINDOW_STATUS_BAR_H
#define GLIDEPATH_WINDOW_STATUS_BAR_H

#include <wx/custombgwin.h>
#include <wx/panel.h>

class wxButton;
class wxStaticText;

/// The skinned strip at the bottom of the main window with one line of hint
/// text (ticked items and their size, detection progress) and, on the right
/// while one runs, a task that waits for the user, with its Cancel button.
class StatusBar : public wxCustomBackgroundWindow<wxPanel> {
 public:
  StatusBar(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

  wxStaticText* hint() const { return hint_; }
  /// Shows `text` as the hint; an empty text clears the line.
  void SetStatusText(const wxString& text);

  /// Shows a waiting task's line; its Cancel button sends `handler` a button
  /// event with `cancel_id`. The handler calls HideTask before it goes.
  void ShowTask(const wxString& text, wxEvtHandler* handler, int cancel_id);
  void HideTask();
  wxStaticText* task() const { return task_; }
  wxButton* cancel_button() const { return cancel_button_; }

 private:
  void OnCancel(wxCommandEvent& event);

  wxStaticText* hint_ = nullptr;
  wxStaticText* task_ = nullptr;
  wxButton* cancel_button_ = nullptr;
  wxEvtHandler* task_handler_ = nullptr;
  int cancel_id_ = wxID_ANY;
};

#endif
