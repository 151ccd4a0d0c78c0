#include "pdf_join_qpdf.h"

// qpdf's headers, without its old smart pointer.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cinttypes>
#include <cstdio>
#include <exception>
#include <map>
#include <string_view>
#include <utility>

namespace wpgconv {

namespace {

// The joined document as it is written: its objects' numbers and where each one starts.
class DocumentWriter {
 public:
  explicit DocumentWriter(wpgkit::Output& out) : out_(out) {}

  void Write(std::string_view text) { Write(text.data(), text.size()); }
  void Write(const void* data, size_t size) {
    out_.Write(data, size);
    at_ += size;
  }
  int NewObject() {
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size());
  }
  void BeginObject(int id) {
    offsets_[static_cast<size_t>(id) - 1] = at_;
    Write(std::to_string(id) + " 0 obj\n");
  }
  void EndObject() { Write("\nendobj\n"); }
  // A stream object with the entries of its dictionary but its length.
  void StreamObject(int id, const std::string& entries, const void* data, size_t size) {
    BeginObject(id);
    Write("<<" + entries + " /Length " + std::to_string(size) + " >>\nstream\n");
    Write(data, size);
    Write("\nendstream");
    EndObject();
  }
  // The cross-reference table and the trailer.
  void End(int root, int info) {
    const uint64_t xref = at_;
    Write("xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n");
    for (const uint64_t offset : offsets_) {
      char line[24];
      std::snprintf(line, sizeof line, "%010" PRIu64 " 00000 n \n", offset);
      Write(line);
    }
    Write("trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root " +
          std::to_string(root) + " 0 R" +
          (info > 0 ? " /Info " + std::to_string(info) + " 0 R" : std::string()) +
          " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
  }

 private:
  wpgkit::Output& out_;
  uint64_t at_ = 0;
  std::vector<uint64_t> offsets_;  // of object n at n - 1
};

// Copies objects of one slice into the joined document, each indirect one once, under a
// number of the joined document.
class SliceCopy {
 public:
  explicit SliceCopy(DocumentWriter& writer) : writer_(writer) {}

  // The PDF text of a value; an indirect object is referred to, and written by WritePending.
  std::string Value(QPDFObjectHandle value) {
    if (value.isIndirect()) return std::to_string(Refer(value)) + " 0 R";
    return Direct(value);
  }
  // The number in the joined document of an indirect object, which WritePending writes.
  int Refer(QPDFObjectHandle object) {
    auto [it, added] = ids_.try_emplace(object.getObjGen(), 0);
    if (added) {
      it->second = writer_.NewObject();
      pending_.emplace_back(it->second, object);
    }
    return it->second;
  }
  // The entries of a dictionary, each as " /Key value", leaving out `skip`.
  std::string Entries(QPDFObjectHandle dictionary, std::string_view skip = {}) {
    std::string text;
    for (const std::string& key : dictionary.getKeys()) {
      if (key == skip) continue;
      text += " " + QPDFObjectHandle::newName(key).unparse() + " " + Value(dictionary.getKey(key));
    }
    return text;
  }
  // Writes every object referred to so far, and those they refer to.
  void WritePending() {
    while (!pending_.empty()) {
      auto [id, object] = pending_.back();
      pending_.pop_back();
      if (object.isStream()) {
        const std::shared_ptr<Buffer> data = object.getRawStreamData();
        writer_.StreamObject(id, Entries(object.getDict(), "/Length"), data->getBuffer(),
                             data->getSize());
      } else {
        writer_.BeginObject(id);
        writer_.Write(Direct(object));
        writer_.EndObject();
      }
    }
  }

 private:
  std::string Direct(QPDFObjectHandle value) {
    if (value.isArray()) {
      std::string text = "[";
      const int n = value.getArrayNItems();
      for (int i = 0; i < n; ++i) text += " " + Value(value.getArrayItem(i));
      return text + " ]";
    }
    if (value.isDictionary()) return "<<" + Entries(value) + " >>";
    return value.unparse();
  }

  DocumentWriter& writer_;
  std::map<QPDFObjGen, int> ids_;
  std::vector<std::pair<int, QPDFObjectHandle>> pending_;
};

}  // namespace

// The join with qpdf.
class QpdfJoin : public PdfJoin {
 public:
  explicit QpdfJoin(wpgkit::Output& out) : state_(std::make_unique<State>(out)) {}
  bool Add(const std::vector<uint8_t>& slice, std::string& error) override;
  bool Finish(std::string& error) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

struct QpdfJoin::State {
  explicit State(wpgkit::Output& out) : writer(out) {}
  DocumentWriter writer;
  std::vector<int> forms;
  std::string media_box;  // of the first slice's page, as PDF text
  std::string group;      // its transparency group, or empty
  int info = 0;           // the first slice's information dictionary
};

bool QpdfJoin::Add(const std::vector<uint8_t>& slice, std::string& error) {
  DocumentWriter& writer = state_->writer;
  const bool first = state_->forms.empty();
  if (first) writer.Write("%PDF-1.5\n%\xb5\xed\xae\xfb\n");
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("slice", reinterpret_cast<const char*>(slice.data()), slice.size());
    const std::vector<QPDFObjectHandle>& pages = pdf.getAllPages();
    if (pages.size() != 1) {
      error = "a slice of the page is not one page";
      return false;
    }
    QPDFObjectHandle page = pages[0];
    SliceCopy copy(writer);
    // The form: the page's content with its resources, seen through the page's box.
    QPDFObjectHandle contents = page.getKey("/Contents");
    std::string entries = " /Type /XObject /Subtype /Form /BBox " +
                          copy.Value(page.getKey("/MediaBox")) + " /Resources " +
                          copy.Value(page.getKey("/Resources"));
    QPDFObjectHandle group = page.getKey("/Group");
    if (!group.isNull()) entries += " /Group " + copy.Value(group);
    const int form = writer.NewObject();
    if (contents.isStream()) {
      QPDFObjectHandle dict = contents.getDict();
      for (const char* key : {"/Filter", "/DecodeParms"}) {
        if (dict.hasKey(key))
          entries += std::string(" ") + key + " " + copy.Value(dict.getKey(key));
      }
      const std::shared_ptr<Buffer> data = contents.getRawStreamData();
      writer.StreamObject(form, entries, data->getBuffer(), data->getSize());
    } else {
      // Several content streams: their decoded bytes one after the other.
      std::string data;
      const int n = contents.isArray() ? contents.getArrayNItems() : 0;
      for (int i = 0; i < n; ++i) {
        const std::shared_ptr<Buffer> part =
            contents.getArrayItem(i).getStreamData(qpdf_dl_generalized);
        data.append(reinterpret_cast<const char*>(part->getBuffer()), part->getSize());
        data.push_back('\n');
      }
      writer.StreamObject(form, entries, data.data(), data.size());
    }
    if (first) {
      state_->media_box = copy.Value(page.getKey("/MediaBox"));
      if (!group.isNull()) state_->group = copy.Value(group);
      QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
      if (info.isIndirect()) state_->info = copy.Refer(info);
    }
    copy.WritePending();
    state_->forms.push_back(form);
  } catch (const std::exception& e) {
    error = std::string("cannot join a slice of the page: ") + e.what();
    return false;
  }
  return true;
}

bool QpdfJoin::Finish(std::string& error) {
  if (state_->forms.empty()) {
    error = "no slice of the page was drawn";
    return false;
  }
  DocumentWriter& writer = state_->writer;
  std::string paint, names;
  for (size_t i = 0; i < state_->forms.size(); ++i) {
    const std::string name = "/Slice" + std::to_string(i + 1);
    paint += name + " Do\n";
    names += " " + name + " " + std::to_string(state_->forms[i]) + " 0 R";
  }
  const int contents = writer.NewObject();
  writer.StreamObject(contents, "", paint.data(), paint.size());
  const int pages = writer.NewObject();
  const int page = writer.NewObject();
  writer.BeginObject(page);
  writer.Write("<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /MediaBox " +
               state_->media_box + " /Contents " + std::to_string(contents) + " 0 R" +
               (state_->group.empty() ? std::string() : " /Group " + state_->group) +
               " /Resources << /XObject <<" + names + " >> >> >>");
  writer.EndObject();
  writer.BeginObject(pages);
  writer.Write("<< /Type /Pages /Kids [ " + std::to_string(page) + " 0 R ] /Count 1 >>");
  writer.EndObject();
  const int catalog = writer.NewObject();
  writer.BeginObject(catalog);
  writer.Write("<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
  writer.EndObject();
  writer.End(catalog, state_->info);
  return true;
}

std::unique_ptr<PdfJoin> NewQpdfJoin(wpgkit::Output& out) {
  return std::make_unique<QpdfJoin>(out);
}

}  // namespace wpgconv
