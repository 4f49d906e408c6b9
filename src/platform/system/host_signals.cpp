// The host's signals on Linux: sigaction handlers that set flags, and sigsuspend with the
// signals masked while the flags are tested.
#include "platform/system/host_signals.h"

#include <pthread.h>
#include <signal.h>

namespace kemu::platform {

namespace {

// Constructing HostSignals installs handlers that only set static flags, which outlive any one
// object. A poll that finds a signal pending clears the summary flag, then looks at the interrupt
// and termination flags; await sleeps until the summary flag is set. The blocking class and await
// share one signal set, so both mask the same three.
constexpr int host_signal_numbers[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void on_interrupt_signal(int) {
  HostSignals::note_interrupt();
}

extern "C" void on_termination_signal(int signal_number) {
  HostSignals::note_termination(signal_number);
}

void catch_signal(int signal_number, void (*handler)(int), struct sigaction& previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, &previous);
}

sigset_t host_signal_set() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal_number : host_signal_numbers)
    sigaddset(&signals, signal_number);
  return signals;
}

}  // namespace

volatile std::sig_atomic_t HostSignals::interrupt_received_ = 0;
volatile std::sig_atomic_t HostSignals::termination_received_ = 0;
volatile std::sig_atomic_t HostSignals::signal_received_ = 0;

HostSignals::HostSignals() {
  // Cleared before the handlers go in, so a signal caught during the set-up is not wiped out.
  interrupt_received_ = 0;
  termination_received_ = 0;
  signal_received_ = 0;
  catch_signal(SIGINT, on_interrupt_signal, previous_interrupt_);
  catch_signal(SIGTERM, on_termination_signal, previous_terminate_);
  catch_signal(SIGHUP, on_termination_signal, previous_hangup_);
}

HostSignals::~HostSignals() {
  restore_termination_actions();
  sigaction(SIGINT, &previous_interrupt_, nullptr);
}

bool HostSignals::take_interrupt() {
  if (!interrupt_received_) return false;
  // A flag, not a count: interrupts that arrive before this are taken as one.
  interrupt_received_ = 0;
  return true;
}

void HostSignals::await() {
  const sigset_t host_signals = host_signal_set();
  sigset_t previous_mask;
  pthread_sigmask(SIG_BLOCK, &host_signals, &previous_mask);
  // The three are let through during the sleep even if the caller had them blocked.
  sigset_t waiting_mask = previous_mask;
  for (const int signal_number : host_signal_numbers)
    sigdelset(&waiting_mask, signal_number);
  // sigsuspend also returns for other handled signals, hence the loop; a flag already set skips
  // the sleep.
  while (!pending())
    sigsuspend(&waiting_mask);
  pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
}

void HostSignals::end_process_by(int signal_number) {
  restore_termination_actions();
  // The restored action may ignore the signal, and SIGINT still has the host's handler here; the
  // default action replaces either.
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void HostSignals::restore_termination_actions() {
  sigaction(SIGTERM, &previous_terminate_, nullptr);
  sigaction(SIGHUP, &previous_hangup_, nullptr);
}

HostSignalsBlocked::HostSignalsBlocked() {
  const sigset_t host_signals = host_signal_set();
  pthread_sigmask(SIG_BLOCK, &host_signals, &previous_);
}

HostSignalsBlocked::~HostSignalsBlocked() {
  // Puts back the whole earlier mask, so a signal that was blocked before stays blocked.
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace kemu::platform
