#pragma once
// The resources linked into a Linux executable (generated from resources/resources.txt).

namespace brek::gtk {

struct ResourceBlob {
  const char* type;  // nullptr ends the table
  int id;
  const unsigned char* begin;
  const unsigned char* end;
};

extern const ResourceBlob kResourceBlobs[];

}  // namespace brek::gtk
