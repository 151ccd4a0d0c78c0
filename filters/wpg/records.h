// The drawing record loop's view of a record handler. WpgReadDrawing reads each record's type
// byte and length, stores the length in record_length, and calls the handler of the type. The
// handler reads the body through the reader, sends its output, and returns the number of body
// bytes it counts as consumed; the loop skips the rest. Whether the loop then asks the host's
// break routine is data in the dispatch table (WpgBreakRule).
#ifndef WPG_RECORDS_H
#define WPG_RECORDS_H

#include <cstdint>

#include "wpg_proc.h"

// State of one read call of a drawing; it does not survive the call.
struct WpgDrawCall {
  WpgFile* file;
  WpgProc* proc;
  VwTransform transform;      // the transform block, reset at the start of every call
  uint8_t pending_transform;  // 2: a transform was just sent; 1: its restore item is due
  bool passed_over;           // set by a handler that left its record untranslated
  uint8_t record_type;        // type byte of the record being handled
  uint32_t body_start;        // input position of the record's body, just after its length
  int32_t stop;               // non-zero: the call returns before the next record
};

using WpgRecordHandler = uint32_t (*)(WpgDrawCall& call);

// What a handler does with the loop's break-check flag.
enum class WpgBreakRule : uint8_t {
  kOff,                 // attributes and records not handled: no break check after them
  kOn,                  // objects: the host is asked whether to go on
  kUnchanged,           // the flag stays as the record before left it
  kOnUnlessPassedOver,  // on, or unchanged when the handler set passed_over
};

// --- Pen and brush attributes ---
uint32_t WpgFillAttributes(WpgDrawCall& call);  // record 1
uint32_t WpgLineAttributes(WpgDrawCall& call);  // record 2
// Item 262 (before a pattern brush only), then item 258.
void WpgReportBrush(WpgProc* proc);
// Item 257.
void WpgReportPen(WpgProc* proc);

// --- Colour map ---
uint32_t WpgColourMap(WpgDrawCall& call);  // record 14

// --- Shapes ---
uint32_t WpgLine(WpgDrawCall& call);            // record 5
uint32_t WpgPolyline(WpgDrawCall& call);        // record 6
uint32_t WpgRectangle(WpgDrawCall& call);       // record 7
uint32_t WpgPolygon(WpgDrawCall& call);         // record 8
uint32_t WpgEllipse(WpgDrawCall& call);         // record 9
uint32_t WpgCurvedPolyline(WpgDrawCall& call);  // record 19
uint32_t WpgPathKind4(WpgDrawCall& call);       // record 31
uint32_t WpgThreePoint(WpgDrawCall& call);      // record 32
// Cosine (selector 1) or sine (any other selector) of a whole-degree angle, times 10000.
int32_t WpgCosSin(int32_t selector, int32_t degrees);

// --- Transforms ---
uint32_t WpgTransformRecord(WpgDrawCall& call);  // record 46
uint32_t WpgTransformPass(WpgDrawCall& call);    // record 47
// Sets the transform block of a new read call: always_one 1, every other field 0.
void WpgResetTransform(WpgDrawCall& call);
// The loop tail's restore step: sends the restore item when it is due.
void WpgRestoreStep(WpgDrawCall& call);
// Sends the transform block as item 265.
void WpgSendTransform(WpgDrawCall& call);
// A 16.16 fixed-point value (integer part, fraction) as a packed ratio.
uint32_t WpgFixedToRatio(uint16_t integer_part, uint16_t fraction);

// --- Extended attributes ---
uint32_t WpgExtendedAttributes(WpgDrawCall& call);  // record 36
// Asks the host for a gradient of kind 0x80000000 (SO routine 92, 177): for the call the first
// offset becomes the one along the angle and angle_90 becomes 540 minus itself; afterwards
// angle_90 is turned back, while the first offset keeps the value sent.
void WpgSendAngledGradient(WpgProc* proc, uint32_t* place);

// --- Text ---
uint32_t WpgTextRecord(WpgDrawCall& call);      // record 12
uint32_t WpgTextAttributes(WpgDrawCall& call);  // record 13
uint32_t WpgTextWithSize(WpgDrawCall& call);    // record 24
// Decodes `count` bytes of a WordPerfect character stream into host calls.
void WpgPutText(uint32_t count, WpgFile* file, WpgProc* proc);
// Resets the decoder's size factor, as a drawing section does before its section kind.
void WpgResetTextSize(WpgProc* proc);
// Resets the character set in force, as a drawing section does after its background colour.
void WpgResetTextCharset(WpgProc* proc);

// --- Bitmaps in drawings ---
uint32_t WpgBitmapRecord(WpgDrawCall& call);     // records 11 and 20
uint32_t WpgBitmapCompanion(WpgDrawCall& call);  // records 21 and 22

#endif
