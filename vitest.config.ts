import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    include: ["page/**/*.test.ts"],
    environment: "node",
  },
});
