// fflate as read-excel-file sees it, with its unzip() done in this thread. fflate hands a large
// entry to a worker made from a blob URL, which the page's content policy forbids (and the
// worker would never answer); a payments workbook is small enough to inflate at once. The page's
// build and the unit tests give read-excel-file this module in place of "fflate".
import { unzipSync, type AsyncUnzipOptions, type FlateError, type Unzipped, type UnzipCallback } from "fflate";

export * from "fflate";

export function unzip(data: Uint8Array, opts: AsyncUnzipOptions | UnzipCallback, cb?: UnzipCallback): () => void {
  const done = (cb ?? opts) as UnzipCallback;
  const options = (typeof opts === "function" ? {} : opts) as AsyncUnzipOptions;
  let files: Unzipped;
  try {
    files = unzipSync(data, options);
  } catch (error) {
    done(error as FlateError, null as unknown as Unzipped);
    return () => undefined;
  }
  done(null, files);
  return () => undefined;
}
