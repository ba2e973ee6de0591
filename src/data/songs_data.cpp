#include "data/songs_data.hpp"

namespace Quillmark::Tunelet::Data {

const char* SongsData::CurrentSongName() { return nullptr; }  // the book's tunes come with song play

}  // namespace Quillmark::Tunelet::Data
