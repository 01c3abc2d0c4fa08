// What a list update touches: items are lined up by their keys (a card's record id), so an
// edit, an addition or a removal anywhere gives a run of a few items and leaves every other
// element as it stands.

/**
 * The positions, in increasing order, of the longest run of `values` (old positions, -1 for
 * none) that increases: the items that can stay where they are while the others move round them.
 */
function longestIncreasing(values) {
  const tails = [];
  const previous = new Array(values.length).fill(-1);
  for (let j = 0; j < values.length; j++) {
    const value = values[j];
    if (value < 0) continue;
    let low = 0;
    let high = tails.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (values[tails[middle]] < value) low = middle + 1;
      else high = middle;
    }
    if (low > 0) previous[j] = tails[low - 1];
    tails[low] = j;
  }
  const kept = [];
  for (let j = tails.length ? tails[tails.length - 1] : -1; j >= 0; j = previous[j]) kept.push(j);
  return kept.reverse();
}

/** How many items the lists start with, and then end with, that read the same in both. */
function sharedEnds(before, after, unchanged) {
  let head = 0;
  while (head < before.length && head < after.length && unchanged(head, head)) head += 1;
  let tail = 0;
  while (tail < before.length - head && tail < after.length - head
    && unchanged(before.length - 1 - tail, after.length - 1 - tail)) tail += 1;
  return { head, endBefore: before.length - tail, endAfter: after.length - tail };
}

/**
 * For each item of after's middle, the item of before's middle it stays as (the first one
 * left with its key, when that one reads the same), or -1. Null once more than `limit` stay
 * unmatched.
 */
function matchedByKey(before, after, { head, endBefore, endAfter }, same, limit) {
  const positions = new Map();
  for (let i = head; i < endBefore; i++) {
    const list = positions.get(before[i]);
    if (list) list.push(i);
    else positions.set(before[i], [i]);
  }
  const matched = [];
  let unmatched = 0;
  for (let j = head; j < endAfter; j++) {
    const list = positions.get(after[j]);
    const i = list && list.length > 0 ? list.shift() : -1;
    const stays = i >= 0 && same(i, j);
    matched.push(stays ? i : -1);
    if (!stays && (unmatched += 1) > limit) return null;
  }
  return matched;
}

/**
 * The runs that turn the list of keys `before` into `after`: [{ from, to, at, items }] in order,
 * each replacing before[from..to) by after's `items` (which start at after[at]), everything
 * between them unchanged. `same(i, j)` says whether item i of before still reads as item j of
 * after (they have one key): one that does not is replaced where it stands. An item that
 * changed places is replaced at its new place; the items that stay are the most that can stay
 * in order. A key given twice is matched in order. Null when the runs would insert more than
 * `limit` items: the list has changed too much to patch.
 */
export function changedRuns(before, after, limit, same = () => true) {
  const middle = sharedEnds(before, after, (i, j) => before[i] === after[j] && same(i, j));
  const matched = matchedByKey(before, after, middle, same, limit);
  if (!matched) return null;
  const { head, endBefore, endAfter } = middle;
  // Between two items that stay (and the ends of the middle), whatever lies there is a run.
  const stay = longestIncreasing(matched).map((k) => [matched[k], head + k]);
  const runs = [];
  let inserted = 0;
  let i = head;
  let j = head;
  for (const [a, b] of [...stay, [endBefore, endAfter]]) {
    if (a > i || b > j) {
      inserted += b - j;
      if (inserted > limit) return null;
      runs.push({ from: i, to: a, at: j, items: after.slice(j, b) });
    }
    i = a + 1;
    j = b + 1;
  }
  return runs;
}
