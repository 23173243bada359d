// The register of recorded checks, its actions and the CSV export.
export function renderRegister(): void {}

export function bindRegister(): void {}
