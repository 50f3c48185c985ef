// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace sorin {

/// Blocks of memory kept for bitmaps of their size to be drawn into again, under a byte budget:
/// the policy of the bitmaps in this process (PdfBitmapMemory) and in shared memory files
/// (PdfSharedBitmaps), each of which supplies the memory itself and frees what it is handed back.
///
/// A bitmap takes a kept block of exactly its bytes, the one kept last first (a book's bitmaps
/// nearly all have one size, and the block given back last is the likeliest to be mapped and in
/// the caches); else it is cut from the reserve, memory readied ahead for the first bitmaps of
/// any size, while the reserve has its bytes. A block given back is kept while the kept blocks
/// stay within the budget. Not thread-safe: each user holds its own lock around it.
///
/// `Block` is the user's handle of a block, with its length in `bytes` (a size_t).
template<typename Block>
class PdfBlockPool
{
public:
    /// Whether the reserve counts against the budget, beside the kept blocks, or lies outside it.
    enum class Reserve { InBudget, Beside };

    PdfBlockPool(size_t budget, Reserve reserve)
        : m_budget(budget), m_reserveInBudget(reserve == Reserve::InBudget)
    { }

    size_t budget() const { return m_budget; }
    /// Bytes of the kept blocks, and of the reserve when it counts against the budget.
    size_t keptBytes() const { return m_keptBytes; }
    /// What is left under the budget.
    size_t room() const { return m_budget - std::min(m_keptBytes, m_budget); }

    /// A kept block of exactly `bytes` taken out, the one kept last first; else one cut from the
    /// front of the reserve, while it has `bytes`, by `cut(reserve, bytes)`, which gives the block
    /// and leaves in `reserve` what is left of it (0 bytes: none left), or gives nothing when the
    /// memory fails it; nothing when neither has the block.
    template<typename Cut>
    std::optional<Block> take(size_t bytes, Cut cut)
    {
        for (auto it = m_kept.rbegin(); it != m_kept.rend(); ++it) {
            if (it->bytes == bytes) {
                Block block = std::move(*it);
                m_keptBytes -= block.bytes;
                m_kept.erase(std::next(it).base());
                return block;
            }
        }
        if (!m_reserve || m_reserve->bytes < bytes)
            return std::nullopt;
        const size_t before = m_reserve->bytes;
        std::optional<Block> block = cut(*m_reserve, bytes);
        const size_t after = m_reserve->bytes;
        if (m_reserveInBudget)
            m_keptBytes -= before - after;
        if (after == 0)
            m_reserve.reset();
        return block;
    }

    /// `block`, let go of, kept when it fits within the budget; else handed back to be freed.
    std::optional<Block> giveBack(Block block)
    {
        if (m_keptBytes + block.bytes > m_budget)
            return block;
        m_keptBytes += block.bytes;
        m_kept.push_back(std::move(block));
        return std::nullopt;
    }

    /// The budget becomes `bytes`; the kept blocks over it are handed back to be freed, the oldest
    /// first (the newest are the likeliest to fit the next bitmap). The reserve stays.
    std::vector<Block> setBudget(size_t bytes)
    {
        m_budget = bytes;
        std::vector<Block> over;
        size_t first = 0;
        while (m_keptBytes > m_budget && first < m_kept.size()) {
            m_keptBytes -= m_kept[first].bytes;
            over.push_back(std::move(m_kept[first++]));
        }
        m_kept.erase(m_kept.begin(), m_kept.begin() + std::ptrdiff_t(first));
        return over;
    }

    /// Whether a block of exactly `bytes` is kept.
    bool holds(size_t bytes) const
    {
        return std::any_of(m_kept.begin(), m_kept.end(),
                           [bytes](const Block &block) { return block.bytes == bytes; });
    }

    /// The kept blocks for which `pick(block)` is true, taken out, the oldest first.
    template<typename Pick>
    std::vector<Block> takeAll(Pick pick)
    {
        std::vector<Block> taken;
        for (auto it = m_kept.begin(); it != m_kept.end();) {
            if (pick(std::as_const(*it))) {
                m_keptBytes -= it->bytes;
                taken.push_back(std::move(*it));
                it = m_kept.erase(it);
            } else {
                ++it;
            }
        }
        return taken;
    }

    /// Every kept block and the reserve (last, when there is one) taken out, to be freed: nothing
    /// is kept afterwards, and the budget stays.
    std::vector<Block> takeEverything()
    {
        std::vector<Block> taken = std::exchange(m_kept, {});
        if (m_reserve)
            taken.push_back(*std::exchange(m_reserve, std::nullopt));
        m_keptBytes = 0;
        return taken;
    }

    bool hasReserve() const { return m_reserve.has_value(); }
    /// Bytes of the reserve not yet cut into blocks.
    size_t reservedBytes() const { return m_reserve ? m_reserve->bytes : 0; }
    /// `reserve` becomes the reserve, unless there is one already or, counted against the budget,
    /// it does not fit: then it is handed back to be freed.
    std::optional<Block> setReserve(Block reserve)
    {
        if (m_reserve || (m_reserveInBudget && m_keptBytes + reserve.bytes > m_budget))
            return reserve;
        if (m_reserveInBudget)
            m_keptBytes += reserve.bytes;
        m_reserve = std::move(reserve);
        return std::nullopt;
    }

private:
    std::vector<Block> m_kept; ///< the oldest first
    size_t m_keptBytes = 0;
    size_t m_budget;
    bool m_reserveInBudget;
    std::optional<Block> m_reserve;
};

} // namespace sorin
