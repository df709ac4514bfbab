// Desktop notifications through the page's Notification object, which the window's shell grants
// and shows on the desktop.

type NotificationClass = {
  permission: NotificationPermission;
  requestPermission(): Promise<NotificationPermission>;
  new (title: string, options?: NotificationOptions): unknown;
};

function notificationClass(): NotificationClass | undefined {
  return (globalThis as { Notification?: NotificationClass }).Notification;
}

/**
 * Shows one notification with the title and the body (lines joined by line breaks) and answers
 * whether it was shown. Without permission, permission is asked once; a refusal shows nothing.
 */
export async function notify(title: string, body: string | readonly string[]): Promise<boolean> {
  const Shown = notificationClass();
  if (!Shown) return false;
  let granted = Shown.permission === 'granted';
  if (!granted) {
    try {
      granted = (await Shown.requestPermission()) === 'granted';
    } catch {
      granted = false;
    }
  }
  if (!granted) return false;
  new Shown(title, { body: typeof body === 'string' ? body : body.join('\n') });
  return true;
}
