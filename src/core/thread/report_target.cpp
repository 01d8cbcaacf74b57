// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/thread/report_target.h"

#include <mutex>

#include <wx/event.h>

struct ReportLink::State {
  std::mutex lock;
  // Null once the window has gone; read and cleared under the lock, so that
  // the window waits for a report being queued before it is torn down.
  wxEvtHandler* handler;
};

bool ReportLink::Queue(wxEvent* event) const {
  if (state_ != nullptr) {
    std::lock_guard<std::mutex> lock(state_->lock);
    if (state_->handler != nullptr) {
      state_->handler->QueueEvent(event);
      return true;
    }
  }
  delete event;
  return false;
}

bool ReportLink::IsOpen() const {
  if (state_ == nullptr) return false;
  std::lock_guard<std::mutex> lock(state_->lock);
  return state_->handler != nullptr;
}

ReportTarget::ReportTarget(wxEvtHandler* handler) : state_(std::make_shared<ReportLink::State>()) {
  state_->handler = handler;
}

ReportTarget::~ReportTarget() {
  std::lock_guard<std::mutex> lock(state_->lock);
  state_->handler = nullptr;
}
