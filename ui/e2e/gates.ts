// Reading the gate screens as a user sees them.
import type { Page } from 'playwright-core';

export async function heading(page: Page, name: string): Promise<void> {
  await page.getByRole('heading', { name, exact: true }).waitFor();
}

export async function applicationShown(page: Page): Promise<void> {
  await page.locator('[data-vm-app]').waitFor();
}

export function capitalizeFirst(text: string): string {
  return text.charAt(0).toLocaleUpperCase('pt-BR') + text.slice(1);
}

export async function alertText(page: Page): Promise<string> {
  const alert = page.getByRole('alert');
  await alert.waitFor();
  return (await alert.textContent()) ?? '';
}
