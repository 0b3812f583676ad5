#pragma once
// Moments of a user's path through the program, written for the benches that start it as a
// process: off unless KESTRAVA_BENCH_MOMENTS names an open file descriptor of the process, and
// then one line per moment, "<event> <ns>" on the steady clock (CLOCK_MONOTONIC, which the parent
// reads too), some followed by a few fields:
//   gate_shown <ns> <x> <y>        the launch gate's first paint has ended; its centre on screen
//   gate_key <ns>                  a key reached the launch gate
//   main_painted <ns>              the main window's first paint has ended
//   cards_painted <ns>             the home screen's metric cards show the journal's figures on screen
//   target <ns> <name> <x> <y>     the centre of a home screen button (journal, reports, whatif, newtrade)
//   click <ns>                     a left mouse button was released over a button
//   journal_rows_painted <ns> <rows>  the journal window's table has painted its rows
//   target <ns> search <x> <y>     the centre of the journal window's search field
//   key <ns>                       a key reached the journal window's search field
//   key_painted <ns>               the paint that followed it has ended
//   journal_refresh_done <ns>      the journal window's live refresh has ended and the table shows its results
//   reports_painted <ns>           the "Reports & Stats" window's first paint has ended
//   whatif_painted <ns>            the "What IF?" window's first paint has ended
//   whatif_list_painted <ns> <rows>  the "What IF?" window's scenario list has painted its rows
//   target <ns> entry_<name> <x> <y>  in "New Trade Entry", the centre of the ticker field (symbol),
//                                  the "Option" type button (option), "Add Leg" (add_leg) and the
//                                  first leg's chain button (find), each when a click first reaches it
//                                  and again when it moves (at -1 -1 when no click reaches it); and a
//                                  point of its left margin (margin)
//   chain_rows_painted <ns> <rows>  Option Chain Lookup's table has painted its first rows
//   stall <ns> <gap_ns>            the GUI thread's event loop ran nothing for gap_ns, ending at ns
// A paint "has ended" once the event that drew it has returned, its pixels handed to the window
// system. The stall probe is a timer ticking every 2 ms on the GUI thread; a gap of 5 ms or more
// between ticks is written.
class QApplication;

namespace kestrava {

// Installs the moments' watch on `app` when KESTRAVA_BENCH_MOMENTS names a descriptor; otherwise
// does nothing and costs nothing after this call.
void install_bench_moments(QApplication* app);

}  // namespace kestrava
