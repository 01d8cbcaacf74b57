// SPDX-License-Identifier: GPL-3.0-or-later
// The one road between a worker thread and the window thread: the worker
// queues a question to a window and waits for the answer, a stop, or the
// window's end, whichever comes first.
#ifndef GLIDEPATH_CORE_THREAD_HANDSHAKE_H
#define GLIDEPATH_CORE_THREAD_HANDSHAKE_H

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <utility>

#include <wx/event.h>
#include <wx/string.h>

#include "core/thread/worker_group.h"

/// How a question of a worker ended.
enum class HandshakeResult {
  kAnswered,  // the window answered; what it left in the record may be read
  kStopped,   // the program closes or a new generation began: the worker ends
  kNoWindow,  // no window could answer: none was attached, or it went away
};

class HandshakeToken;

/// Shared by the window that answers and the workers of one kind (the export,
/// the camera-roll loader, the photo loader); made with std::make_shared.
/// The window attaches itself and answers on the window thread; a worker is
/// given a token when it starts and asks through it.
///
/// Lock order: `mutex_` is the innermost of the program's locks. It is held
/// only to read or change the state below and, by Ask, while queueing the
/// event (the toolkit's queue locks nest inside it). Nothing else is locked
/// while it is held, and no window handler holds it while it works on an
/// answer, so a handler may show a modal dialog or start a new generation.
/// A worker must not ask while it holds a lock that the window thread may
/// wait for, or the window thread could not answer.
class Handshake : public std::enable_shared_from_this<Handshake> {
 public:
  Handshake() = default;
  Handshake(const Handshake&) = delete;
  Handshake& operator=(const Handshake&) = delete;

  // The window thread's side; NewGeneration and Close may come from any
  // thread (a detection worker ends the picture loaders).

  /// Questions go to `window` from now on; workers that wait for a window
  /// attached before return kNoWindow.
  void Attach(wxEvtHandler* window);
  /// When `window` is the attached one: no window answers from now on, and
  /// the workers waiting for it return kNoWindow. Call it before the window's
  /// event handler is torn down (HandshakeAttachment does).
  void Detach(wxEvtHandler* window);
  /// Begins a new generation, as on a new device selection or a cancelled
  /// export: workers of older generations return kStopped from their wait and
  /// see StopRequested(). Returns the new generation.
  uint32_t NewGeneration();
  /// The program closes: every worker returns kStopped, now and later.
  void Close();
  /// For a worker that starts now: it belongs to the current generation.
  HandshakeToken Token();

  uint32_t generation() const;

  // Observers, for tests: workers blocked in a wait, and how often a waiting
  // worker has woken (answered, stopped, or for nothing).
  int waiting() const;
  uint64_t wakeups() const;

  /// One question and its answer; only handshake.cpp knows its inside.
  struct Exchange;

 private:
  friend class HandshakeToken;
  friend class HandshakeReply;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  wxEvtHandler* window_ = nullptr;
  uint64_t attachment_ = 0;  // moves on with every Attach and Detach
  uint32_t generation_ = 0;
  bool closed_ = false;
  int waiting_ = 0;
  uint64_t wakeups_ = 0;
};

/// What a worker holds: its handshake and the generation it was started in.
/// A token without a handshake has no window: every question returns
/// kNoWindow at once.
class HandshakeToken {
 public:
  HandshakeToken() = default;

  /// The program closes, a newer generation began or the worker's own
  /// stop was asked.
  bool StopRequested() const;
  uint32_t generation() const { return generation_; }
  /// The stop of the worker that holds the token: it ends the worker's
  /// waits for an answer as a new generation does.
  void set_stop(StopToken stop) { stop_ = std::move(stop); }

  /// Queues a wxEVT_THREAD event with `id`, `text` and `number` to the
  /// window and waits for its answer. Returns at once when no window is
  /// attached or the worker is to stop.
  HandshakeResult Ask(int id, const wxString& text = wxString(), int number = 0) const;
  /// The same, with `record` for the window to read and fill in. The worker
  /// reads it again only after kAnswered: after a stop the window may still
  /// hold it, which is why it is shared.
  template <typename T>
  HandshakeResult Ask(int id, const std::shared_ptr<T>& record) const {
    return AskWith(id, wxString(), 0, record, &typeid(T));
  }

 private:
  friend class Handshake;
  HandshakeToken(std::shared_ptr<Handshake> handshake, uint32_t generation)
      : handshake_(std::move(handshake)), generation_(generation) {}

  HandshakeResult AskWith(int id, const wxString& text, int number, std::shared_ptr<void> record,
                          const std::type_info* type) const;
  bool StoppedLocked() const;

  std::shared_ptr<Handshake> handshake_;
  uint32_t generation_ = 0;
  StopToken stop_;
};

/// The window's side of one question, made in the handler of its event.
/// The answer is given when the reply goes out of scope (or by Answer), on
/// every way out of the handler, so that no worker waits for a handler that
/// returned early.
class HandshakeReply {
 public:
  explicit HandshakeReply(const wxThreadEvent& event);
  ~HandshakeReply();
  HandshakeReply(const HandshakeReply&) = delete;
  HandshakeReply& operator=(const HandshakeReply&) = delete;

  /// The worker still waits for this answer; false once it stopped or the
  /// event did not come from a handshake, when the work can be skipped.
  explicit operator bool() const;
  /// The record the worker asked with, when it is a `T`; null otherwise.
  template <typename T>
  T* record() const {
    return static_cast<T*>(Record(typeid(T)));
  }
  /// Lets the worker go on now. Later calls do nothing.
  void Answer();

 private:
  void* Record(const std::type_info& type) const;

  std::shared_ptr<Handshake::Exchange> exchange_;
};

/// Attaches a window for as long as it lives. As the window's last member it
/// detaches first, before anything else of the window is torn down, so no
/// question is queued to a window that is going.
class HandshakeAttachment {
 public:
  HandshakeAttachment(std::shared_ptr<Handshake> handshake, wxEvtHandler* window);
  ~HandshakeAttachment();
  HandshakeAttachment(const HandshakeAttachment&) = delete;
  HandshakeAttachment& operator=(const HandshakeAttachment&) = delete;

  const std::shared_ptr<Handshake>& handshake() const { return handshake_; }

 private:
  std::shared_ptr<Handshake> handshake_;
  wxEvtHandler* window_;
};

#endif
