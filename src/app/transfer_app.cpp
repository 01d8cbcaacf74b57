#include "app/transfer_app.h"

#include <wx/frame.h>

bool TransferApp::OnInit() {
  if (!wxApp::OnInit()) return false;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Ardentix Glidepath");
  frame->Show();
  return true;
}
