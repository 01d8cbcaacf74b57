// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/thread/handshake.h"

#include <utility>

// One question: shared by the worker that asks and the event that carries it,
// so that either may let go first.
struct Handshake::Exchange {
  std::shared_ptr<Handshake> handshake;
  std::shared_ptr<void> record;
  const std::type_info* type = nullptr;
  // Under handshake->mutex_.
  bool answered = false;
  bool waiting = true;
};

namespace {

// The event of a question. It carries the exchange itself rather than a
// payload, so that the window side can tell its own events from others.
class HandshakeEvent : public wxThreadEvent {
 public:
  HandshakeEvent(int id, std::shared_ptr<Handshake::Exchange> exchange)
      : wxThreadEvent(wxEVT_THREAD, id), exchange_(std::move(exchange)) {}

  wxEvent* Clone() const override { return new HandshakeEvent(*this); }

  const std::shared_ptr<Handshake::Exchange>& exchange() const { return exchange_; }

 private:
  std::shared_ptr<Handshake::Exchange> exchange_;
};

}  // namespace

void Handshake::Attach(wxEvtHandler* window) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    window_ = window;
    ++attachment_;
  }
  changed_.notify_all();
}

void Handshake::Detach(wxEvtHandler* window) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (window_ != window) return;
    window_ = nullptr;
    ++attachment_;
  }
  changed_.notify_all();
}

uint32_t Handshake::NewGeneration() {
  uint32_t generation;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    generation = ++generation_;
  }
  changed_.notify_all();
  return generation;
}

void Handshake::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

HandshakeToken Handshake::Token() {
  std::lock_guard<std::mutex> lock(mutex_);
  return HandshakeToken(shared_from_this(), generation_);
}

uint32_t Handshake::generation() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return generation_;
}

int Handshake::waiting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return waiting_;
}

uint64_t Handshake::wakeups() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return wakeups_;
}

bool HandshakeToken::StopRequested() const {
  if (!handshake_) return stop_.stop_requested();
  std::lock_guard<std::mutex> lock(handshake_->mutex_);
  return StoppedLocked();
}

bool HandshakeToken::StoppedLocked() const {
  return handshake_->closed_ || handshake_->generation_ != generation_ || stop_.stop_requested();
}

HandshakeResult HandshakeToken::Ask(int id, const wxString& text, int number) const {
  return AskWith(id, text, number, nullptr, nullptr);
}

HandshakeResult HandshakeToken::AskWith(int id, const wxString& text, int number,
                                        std::shared_ptr<void> record,
                                        const std::type_info* type) const {
  if (!handshake_) return HandshakeResult::kNoWindow;
  Handshake& handshake = *handshake_;
  auto exchange = std::make_shared<Handshake::Exchange>();
  exchange->handshake = handshake_;
  exchange->record = std::move(record);
  exchange->type = type;
  auto event = std::make_unique<HandshakeEvent>(id, exchange);
  event->SetString(text.Clone());  // a copy of its own for the window thread
  event->SetInt(number);

  // The worker's own stop ends the wait below. Registered before the lock is
  // taken: the stop runs this with no lock of its own held.
  StopCallback wake(stop_, [&handshake] {
    { std::lock_guard<std::mutex> lock(handshake.mutex_); }
    handshake.changed_.notify_all();
  });
  std::unique_lock<std::mutex> lock(handshake.mutex_);
  if (StoppedLocked()) return HandshakeResult::kStopped;
  if (handshake.window_ == nullptr) return HandshakeResult::kNoWindow;
  const uint64_t attachment = handshake.attachment_;
  // Queued under the lock: Detach, which takes it, cannot let the window go
  // between the look at window_ and the queueing.
  handshake.window_->QueueEvent(event.release());
  ++handshake.waiting_;
  // The condition is shared by every question of this handshake: a wake-up
  // may be for another one, or for none.
  while (!exchange->answered && !StoppedLocked() && handshake.attachment_ == attachment) {
    handshake.changed_.wait(lock);
    ++handshake.wakeups_;
  }
  --handshake.waiting_;
  exchange->waiting = false;
  if (StoppedLocked()) return HandshakeResult::kStopped;
  return exchange->answered ? HandshakeResult::kAnswered : HandshakeResult::kNoWindow;
}

HandshakeReply::HandshakeReply(const wxThreadEvent& event) {
  if (const auto* ours = dynamic_cast<const HandshakeEvent*>(&event)) exchange_ = ours->exchange();
}

HandshakeReply::~HandshakeReply() { Answer(); }

HandshakeReply::operator bool() const {
  if (!exchange_) return false;
  std::lock_guard<std::mutex> lock(exchange_->handshake->mutex_);
  return exchange_->waiting;
}

void* HandshakeReply::Record(const std::type_info& type) const {
  if (!exchange_ || exchange_->type == nullptr || *exchange_->type != type) return nullptr;
  return exchange_->record.get();
}

void HandshakeReply::Answer() {
  if (!exchange_) return;
  // The record is the worker's again from here on.
  std::shared_ptr<Handshake::Exchange> exchange = std::move(exchange_);
  Handshake& handshake = *exchange->handshake;
  {
    std::lock_guard<std::mutex> lock(handshake.mutex_);
    exchange->answered = true;
  }
  handshake.changed_.notify_all();
}

HandshakeAttachment::HandshakeAttachment(std::shared_ptr<Handshake> handshake, wxEvtHandler* window)
    : handshake_(std::move(handshake)), window_(window) {
  handshake_->Attach(window_);
}

HandshakeAttachment::~HandshakeAttachment() { handshake_->Detach(window_); }
