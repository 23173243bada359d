// What the page says when the host started it from a copy because newer files could not be read.

/** The sentence for a store_load answer that passed over unreadable files, or null. */
export function startedFromCopyNote(loaded: unknown): string | null {
  if (typeof loaded !== "object" || loaded === null) return null;
  const { copy, unreadable } = loaded as { copy?: unknown; unreadable?: unknown };
  if (typeof copy !== "number" || !Array.isArray(unreadable) || unreadable.length === 0) return null;
  const names = unreadable.map((file: unknown) => {
    const number = (file as { copy?: unknown } | null)?.copy;
    return typeof number === "number" ? `copy ${number}` : "its data file";
  });
  const listed = names.length === 1 ? names[0] : `${names.slice(0, -1).join(", ")} and ${names[names.length - 1]}`;
  return `Pennaloft started from copy ${copy}, the newest it could read, because ${listed} couldn't be read; those files are left as they were.`;
}
