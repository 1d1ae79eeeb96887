/*
 * Converts between a Texture and the fixed-size ipc::TextureRecord, and finds the texture under a
 * point. makeTextureRecord copies a texture's fields and pieces by picture name into a zeroed
 * record. createTextureFromRecord and applyTextureRecord share copyFields and appendPieces, which
 * build new pieces and look each picture up again by name in the Scene's datafile. textureAtIn
 * walks the map in id order.
 */
#include "editor/texture_records.h"

#include <cstring>
#include <iterator>

#include "runtime/scene/scene.h"
#include "runtime/scene/texture.h"

namespace {

DATAFILE* sceneDatafile()
{
    Scene* s = Scene::instance();
    // Null when no Scene instance exists.
    return s ? s->datafile() : nullptr;
}

// The record's texture fields into the texture (pieces aside).
void copyFields(Texture& texture, const ipc::TextureRecord& record)
{
    texture.setId(record.id);
    texture.setX(record.baseX);
    texture.setY(record.baseY);
    // setOffset and setTiles take both values at once, so each call passes the texture's current
    // other value and X and Y are written one at a time.
    texture.setOffset(record.offsetX, texture.offsetY);
    texture.setOffset(texture.offsetX, record.offsetY);
    texture.setLayer(record.layer);
    texture.setType(static_cast<TextureType>(record.type));
    texture.setTiles(record.tilesX, texture.tilesDown);
    texture.setTiles(texture.tilesAcross, record.tilesY);
}

// New pieces from the record's used entries, resolved by name, appended in order.
void appendPieces(Texture& texture, const ipc::TextureRecord& record)
{
    DATAFILE* datafile = sceneDatafile();
    const int n = ipc::pieceCountOf(record);
    for (int i = 0; i < n; ++i) {
        const ipc::TexturePieceRecord& e = record.pieces[i];
        TexturePiece* p = new TexturePiece();
        p->setPosition(e.x, e.y);
        p->setFlip(static_cast<FlipMode>(e.flip));
        p->setName(ipc::readText(e.name), datafile);
        texture.addPiece(p);
    }
}

bool contains(const PixelRect& r, int32_t x, int32_t y)
{
    // Widened so that r.x + r.width cannot overflow int32: for example r.x 2147483000 with width
    // 1000 would wrap in 32 bits.
    const long long px = x, py = y;
    return r.x <= px && px < static_cast<long long>(r.x) + r.width && r.y <= py &&
           py < static_cast<long long>(r.y) + r.height;
}

} // namespace

void initTextureRecord(ipc::TextureRecord& record) { std::memset(&record, 0, sizeof record); }

ipc::TextureRecord makeTextureRecord(const Texture& texture)
{
    ipc::TextureRecord record;
    // Zeroing first leaves every unused piece entry all zero.
    initTextureRecord(record);
    record.id = texture.id;
    record.baseX = texture.x;
    record.baseY = texture.y;
    record.offsetX = texture.offsetX;
    record.offsetY = texture.offsetY;
    record.layer = texture.layer;
    record.type = static_cast<int32_t>(texture.type.get());
    record.tilesX = texture.tilesAcross;
    record.tilesY = texture.tilesDown;
    int n = 0;
    for (const TexturePiece* p : texture.pieces) {
        // Stops at the record's capacity; later pieces are left out without notice, which
        // textureFitsRecord reports beforehand.
        if (n == ipc::MAX_TEXTURE_PIECES)
            break;
        ipc::TexturePieceRecord& e = record.pieces[n++];
        e.x = p->x;
        e.y = p->y;
        e.flip = static_cast<int32_t>(p->flip.get());
        ipc::writeText(e.name, p->name);
    }
    record.pieceCount = n;
    return record;
}

Texture* createTextureFromRecord(const ipc::TextureRecord& record)
{
    Texture* texture = new Texture();
    texture->setLevelOwned(false);
    copyFields(*texture, record);
    appendPieces(*texture, record);
    return texture;
}

void applyTextureRecord(Texture& texture, const ipc::TextureRecord& record)
{
    copyFields(texture, record);
    // The old pieces are cleared first, so the record's pieces replace them instead of being added
    // after them.
    texture.clearPieces();
    appendPieces(texture, record);
}

bool textureFitsRecord(const Texture& texture)
{
    if (texture.pieces.size() > static_cast<size_t>(ipc::MAX_TEXTURE_PIECES))
        return false;
    for (const TexturePiece* p : texture.pieces)
        if (p->name.size() >= sizeof(ipc::TexturePieceRecord{}.name))
            return false;
    return true;
}

Texture* textureAtIn(const std::map<int32_t, Texture*>& textures, int32_t x, int32_t y, int32_t afterId)
{
    auto hit = [&](const Texture* t) { return t && contains(t->bounds(), x, y); };
    // Two passes, so a TILED texture is returned only where no other texture is hit.
    if (afterId == -1) {
        for (const auto& kv : textures)
            if (kv.second && kv.second->type != TextureType::TILED && hit(kv.second))
                return kv.second;
        for (const auto& kv : textures)
            if (kv.second && kv.second->type == TextureType::TILED && hit(kv.second))
                return kv.second;
        return nullptr;
    }
    auto after = textures.find(afterId);
    if (after == textures.end())
        return nullptr;
    // Searches after afterId, then wraps from the start up to and including afterId, so a lone hit
    // returns itself. With ids 3, 5 and 8 all hit, afterId 5 gives 8 and afterId 8 gives 3.
    for (auto it = std::next(after); it != textures.end(); ++it)
        if (hit(it->second))
            return it->second;
    for (auto it = textures.begin(); it != std::next(after); ++it)
        if (hit(it->second))
            return it->second;
    return nullptr;
}
