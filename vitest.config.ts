import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

// As in the page's build (scripts/build-page.mjs): read-excel-file inflates in this thread.
const syncUnzip = fileURLToPath(new URL("page/records/import-unzip.ts", import.meta.url));

export default defineConfig({
  plugins: [
    {
      name: "sync-unzip",
      enforce: "pre",
      resolveId(source, importer) {
        return source === "fflate" && importer && /[\\/]node_modules[\\/]read-excel-file[\\/]/.test(importer) ? syncUnzip : null;
      },
    },
  ],
  test: {
    include: ["page/**/*.test.ts"],
    environment: "node",
    server: { deps: { inline: ["read-excel-file"] } },
  },
});
