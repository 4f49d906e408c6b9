// The host's signals: SIGINT (Ctrl-C in the terminal) is taken as the Ctrl-Break key, SIGTERM
// and SIGHUP as a request to end the program. The handlers only set flags; the host looks at
// them at its polls and takes them there.
#pragma once

#include <csignal>

namespace kemu::platform {

class HostSignals {
 public:
  // Catches the three signals, without SA_RESTART so that a sleeping wait returns early
  // when one arrives, and clears the flags. The previous actions come back on destruction.
  HostSignals();
  ~HostSignals();
  HostSignals(const HostSignals&) = delete;
  HostSignals& operator=(const HostSignals&) = delete;

  // What the handlers do.
  static void note_interrupt() {
    interrupt_received_ = 1;
    signal_received_ = 1;
  }
  static void note_termination(int signal_number) {
    termination_received_ = signal_number;
    signal_received_ = 1;
  }
  // True while a caught signal waits to be taken.
  static bool pending() { return signal_received_ != 0; }
  // Starts taking the caught signals. The summary flag goes first: a signal that comes
  // while the others are looked at sets it again, and the next poll sees it.
  static void begin_taking() { signal_received_ = 0; }
  // True once per caught SIGINT.
  static bool take_interrupt();
  // The termination signal caught, or 0.
  static int termination() { return termination_received_; }
  // Sleeps until a signal has been caught. The three are blocked while the flag is tested,
  // so none can slip in between the test and the sleep.
  static void await();
  // Ends the process by `signal_number` as it would have ended without the host's handlers.
  void end_process_by(int signal_number);

 private:
  void restore_termination_actions();

  static volatile std::sig_atomic_t interrupt_received_;
  static volatile std::sig_atomic_t termination_received_;
  static volatile std::sig_atomic_t signal_received_;
  struct sigaction previous_interrupt_ {};
  struct sigaction previous_terminate_ {};
  struct sigaction previous_hangup_ {};
};

// The host's signals blocked in this thread for as long as it lives: threads started
// meanwhile (a sound library's) inherit the mask, so the signals reach the main thread and
// wake its sleeps.
class HostSignalsBlocked {
 public:
  HostSignalsBlocked();
  ~HostSignalsBlocked();
  HostSignalsBlocked(const HostSignalsBlocked&) = delete;
  HostSignalsBlocked& operator=(const HostSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace kemu::platform
