// Bitmap records in drawings (type 27). Their pixels are not decoded here: the host receives
// the record's place in the input, from its header to the end of its last extension record (a
// Color Palette or DP Color Palette, then the Bitmap Data), and the placement rectangle, opens
// that range as a stream of id 5011 and reads the bitmap back through the module.
#include <cstring>

#include "reader.h"
#include "record_types.h"
#include "records.h"
#include "so_send.h"

// Sends the four embedded-object calls for a range of the input placed in a rectangle: x and y
// are its left and top edge, as the WPG 1 module places its bitmaps.
void Wpg2SendEmbed(Wpg2Proc* proc, uint16_t file_id, uint32_t offset, uint32_t length,
                   const VwGroup& at) {
  const int32_t width = static_cast<int32_t>(int64_t{at.right} - at.left);
  const int32_t height = static_cast<int32_t>(int64_t{at.top} - at.bottom);
  VwEmbedInfo& info = proc->embed_info;
  std::memset(&info, 0, sizeof info);
  info.size = sizeof info;
  info.one = 1;
  info.file_id = file_id;
  info.height = static_cast<uint32_t>(height);
  info.width = static_cast<uint32_t>(width);
  info.height_2 = info.height;
  info.width_2 = info.width;
  info.four = 4;
  info.offset = offset;
  info.length = length;
  VwEmbedPlace& place = proc->embed_place;
  std::memset(&place, 0, sizeof place);
  place.one = 1;
  place.two = 2;
  place.x = at.left;
  place.y = at.top;
  place.width = width;
  place.height = height;
  wpg_so::Call<SO_EMBED_START>(proc, uint32_t{VW_EMBED_CODE}, offset, uint32_t{0});
  wpg_so::Call<SO_EMBED_INFO>(proc, static_cast<const void*>(&info));
  wpg_so::Call<SO_EMBED_END>(proc, uint32_t{VW_EMBED_CODE}, offset);
  wpg_so::Call<SO_EMBED_PLACE>(proc, uint32_t{0}, offset, static_cast<const void*>(&place));
}

// The extension records belong to the range and are passed over by the drawing. A bitmap
// record without Bitmap Data among them, or too short for its placement, is not drawn, and the
// host is told.
void Wpg2BitmapRecord(Wpg2Call& call) {
  WpgFile* file = call.file;
  Wpg2Proc* proc = call.proc;
  const Wpg2Object o = Wpg2ReadObject(call);
  const VwGroup at = Wpg2ReadExtent(call);
  const bool placed = !Wpg2Overran(call);
  WpgSeek(file, int64_t{call.record.body_start} + call.record.length, kWpgSeekAbsolute, proc);
  const bool has_data =
      Wpg2SkipRecords(file, proc, call.record.extensions, wpg2_record::kBitmapData);
  call.extensions_done = true;
  call.object = true;
  if (!has_data || !placed) {
    Wpg2SendNotDrawn(proc, VW_NOT_DRAWN_NO_BITMAP, call.record.type, 0);
    return;
  }
  const uint32_t offset = call.record.start;
  Wpg2SendMatrix(proc, o);
  Wpg2SendEmbed(proc, VW_ID_WPG2_BITMAP, offset, WpgPosition(proc) - offset, at);
}
