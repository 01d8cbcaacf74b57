// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/program_end.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <utility>
#include <vector>

#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "app/transfer_app.h"
#include "app/transfer_frame.h"
#include "core/thread/worker_group.h"
#include "core/util/zl_app_path.h"
#include "window/export_commands.h"
#include "window/tool_bar.h"

namespace {

using Clock = std::chrono::steady_clock;

// How often the end looks again whether the modal loops have unwound: the
// toolkit says when a dialog of its own ends its loop, but not when a native
// dialog, a menu or a progress update does.
constexpr int kRecheckMs = 10;
// Kept of the bound for destroying the windows once the workers have ended.
constexpr std::chrono::milliseconds kWindowsMargin{300};

bool Unwound() {
  if (wxEventLoopBase* loop = wxEventLoopBase::GetActive(); loop != nullptr && loop->IsYielding()) {
    return false;
  }
  for (wxWindow* window : wxTopLevelWindows) {
    const auto* dialog = dynamic_cast<const wxDialog*>(window);
    if (dialog != nullptr && dialog->IsModal()) return false;
  }
  // A native dialog (message box, folder chooser) or an open menu holds one.
  return gtk_grab_get_current() == nullptr;
}

// Ends the modal loops that are open, the innermost of each kind first: the
// program's dialogs as their close box would, the native ones and the menus
// as if dismissed.
void CloseModalWindows() {
  for (wxWindow* window : wxTopLevelWindows) {
    auto* dialog = dynamic_cast<wxDialog*>(window);
    if (dialog != nullptr && dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
  }
  GtkWidget* grab = gtk_grab_get_current();
  if (grab == nullptr) return;
  if (GTK_IS_MENU_SHELL(grab)) {
    gtk_menu_shell_cancel(GTK_MENU_SHELL(grab));
    return;
  }
  GtkWidget* top = gtk_widget_get_toplevel(grab);
  if (GTK_IS_DIALOG(top)) gtk_dialog_response(GTK_DIALOG(top), GTK_RESPONSE_DELETE_EVENT);
}

// The window manager's close of the main window while the export's progress
// dialog holds it disabled: the toolkit drops it silently, so it is caught
// on its way to the window.
gboolean OnDeleteEvent(GSignalInvocationHint*, guint count, const GValue* values, gpointer data) {
  auto* end = static_cast<ProgramEnd*>(data);
  TransferFrame* frame = wxGetApp().frame_;
  if (count > 0 && frame != nullptr && !frame->IsEnabled() &&
      g_value_get_object(&values[0]) == static_cast<gpointer>(frame->GetHandle())) {
    end->RequestClose();
  }
  return TRUE;
}

ExportCommands* Exports() {
  ToolBar* tool_bar = wxGetApp().tool_bar_;
  return tool_bar != nullptr ? tool_bar->export_commands() : nullptr;
}

}  // namespace

ProgramEnd::ProgramEnd(TransferFrame* frame) : frame_(frame) {
  timer_.Bind(wxEVT_TIMER, &ProgramEnd::OnTimer, this);
  delete_hook_ = g_signal_add_emission_hook(g_signal_lookup("delete-event", GTK_TYPE_WIDGET), 0,
                                            OnDeleteEvent, this, nullptr);
}

ProgramEnd::~ProgramEnd() {
  timer_.Stop();
  if (delete_hook_ != 0) {
    g_signal_remove_emission_hook(g_signal_lookup("delete-event", GTK_TYPE_WIDGET), delete_hook_);
  }
}

void ProgramEnd::EndNow(const char* why) {
  std::fprintf(stderr, "%s: %s; ending without waiting for it.\n",
               ZLAppPath::GetProductAlias().utf8_str().data(), why);
  wxGetApp().RemoveDemoDevice();
  std::fflush(nullptr);
  _exit(0);
}

void ProgramEnd::RequestClose() {
  if (ending_ || asking_) return;
  ExportCommands* exports = Exports();
  if (exports != nullptr && exports->running()) {
    asking_ = true;
    WhenUnwound([this] { AskToStopExport(); });
    return;
  }
  End();
}

void ProgramEnd::AskToStopExport() {
  ExportCommands* exports = Exports();
  if (exports == nullptr || !exports->running()) {
    // It ended while the question waited its turn.
    asking_ = false;
    End();
    return;
  }
  // The main window as parent, not the progress dialog, which goes when the
  // export ends while the question is open.
  wxMessageDialog box(frame_, _("An export is running. Stop it and quit?"),
                      ZLAppPath::GetWholeProductAlias(),
                      wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION | wxCENTRE);
  box.SetYesNoLabels(_("Yes"), _("No"));
  const int answer = box.ShowModal();
  asking_ = false;
  if (answer == wxID_YES) End();
}

void ProgramEnd::End() {
  if (ending_) return;
  ending_ = true;
  deadline_ = Clock::now() + kBound;
  if (ExportCommands* exports = Exports()) exports->CancelForTheEnd();
  StopAllWorkers();
  CloseModalWindows();
  // Looks closed at once, though the workers may take a moment.
  for (wxWindow* window : wxTopLevelWindows) window->Hide();
  WhenUnwound([this] { Finish(); });
}

void ProgramEnd::Finish() {
  if (!WaitForAllWorkers(deadline_ - kWindowsMargin)) EndNow("a task did not stop in time");
  // The main window last: its going ends the event loop.
  std::vector<wxWindow*> others;
  for (wxWindow* window : wxTopLevelWindows) {
    if (window != frame_) others.push_back(window);
  }
  for (wxWindow* window : others) window->Destroy();
  frame_->Destroy();
}

void ProgramEnd::WhenUnwound(std::function<void()> step) {
  pending_ = std::move(step);
  timer_.StartOnce(1);
}

void ProgramEnd::OnTimer(wxTimerEvent&) {
  if (!pending_) return;
  if (!Unwound()) {
    if (ending_) {
      if (Clock::now() >= deadline_) EndNow("a window did not close in time");
      // A dialog opened since the end began (a report, a question).
      CloseModalWindows();
    }
    timer_.StartOnce(kRecheckMs);
    return;
  }
  std::exchange(pending_, nullptr)();
}
