// Where the stream of an instance stands, for both modules. The state moves only forward, from
// the open to the close, and every stream entry point checks it: a call that comes before the
// state it needs (a section before the open, a read before the section, anything after the
// close) is refused with VW_OUT_OF_ORDER and does nothing.
#ifndef WPG_COMMON_STREAM_STATE_H
#define WPG_COMMON_STREAM_STATE_H

#include <cstdint>

enum class WpgStreamState : uint8_t {
  kClosed = 0,     // no stream: never opened, closed, or refused by its open
  kOpen = 1,       // opened; the section is not set up (or refused its input)
  kSectioned = 2,  // the section header has gone out: reads may follow
  kEnded = 3,      // a read has reported the end of the section; further reads are as defined
};

// How a read call ended: paused (the host asked to stop) or with the end of the section.
enum class WpgReadEnd : uint8_t { kPaused, kSectionEnded };

// Whether the stream stands at `least` or beyond, as a call that needs that state requires.
template <class Proc>
bool WpgAllows(const Proc* proc, WpgStreamState least) {
  return proc->stream_state >= least;
}

// Moves the stream forward to `state`; a stream already beyond it stays where it is.
template <class Proc>
void WpgAdvance(Proc* proc, WpgStreamState state) {
  if (proc->stream_state < state) proc->stream_state = state;
}

#endif
