// "Backup": copies (plain and encrypted), the automatic backup at closing and its copy folder,
// restores, and the data folder for use on two computers.
import { useEffect, useState } from 'preact/hooks';
import {
  Cloud,
  DatabaseBackup,
  FolderOpen,
  FolderSync,
  HardDriveDownload,
  Lock,
  RotateCcw,
} from 'lucide-preact';
import { settingsCommands } from '../../api/settings';
import { systemCommands } from '../../api/system';
import type { BackupEntry, BackupKind, DataLocationMode, RestoreResult } from '../../api/types';
import { Button } from '../../components/Button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../components/Card';
import { ErrorLine } from '../../components/ErrorLine';
import { Input, Label } from '../../components/Field';
import { Page } from '../../components/Page';
import { SELECTABLE } from '../../components/markers';
import { type ActionState, useAction } from '../../lib/action';
import { today } from '../../lib/dates';
import { errorText } from '../../lib/text';
import { type NameFilter, type PickedFile, pickFile, pickFolder, saveFileAs } from '../../lib/files';
import { preferences, setAutoBackup, setBackupCopyDir } from '../../stores/preferences';
import { systemStatus } from '../../stores/system';
import { backupFileName, backupSizeText, backupTimeText } from './format';
import { BackToSettings, CheckRow, SettingsColumn } from './shared';

const KIND_LABELS: Record<BackupKind, string> = {
  manual: 'Manual',
  automatic: 'Automático',
  preMigration: 'Antes de atualizar',
  preRestore: 'Antes de restaurar',
};

const PLAIN_FILTER: NameFilter = { name: 'Backup do Valmora', extensions: ['db'] };
const ENCRYPTED_FILTER: NameFilter = { name: 'Backup criptografado do Valmora', extensions: ['vmcrypt'] };
const RESTORE_FILTER: NameFilter = { name: 'Backup do Valmora', extensions: ['db', 'vmcrypt'] };

/** How long the status of a finished restore stays before the interface reloads. */
const RELOAD_DELAY_MS = 1800;

interface PendingRestore {
  file: PickedFile;
  label: string;
  encrypted: boolean;
}

function MakeBackupCard({ action, onList }: { action: ActionState; onList: (list: BackupEntry[]) => void }) {
  const [savedAt, setSavedAt] = useState<string | undefined>(undefined);
  return (
    <Card>
      <CardHeader>
        <CardTitle>Fazer backup</CardTitle>
        <CardDescription>
          Uma cópia completa dos seus dados. Guarde uma fora do computador (pendrive, nuvem) de vez em quando.
        </CardDescription>
      </CardHeader>
      <CardContent>
        <div class="vm-settings-inline">
          <Button disabled={action.busy} onClick={() => void action.run(async () => onList(await systemCommands.createBackupNow()))}>
            <DatabaseBackup size={16} aria-hidden="true" /> Criar backup agora
          </Button>
          <Button
            variant="outline"
            disabled={action.busy}
            onClick={() =>
              void action.run(async () => {
                const saved = await saveFileAs({
                  command: 'save_backup_copy',
                  args: {},
                  defaultName: backupFileName(today(), false),
                  filters: [PLAIN_FILTER],
                });
                if (saved) setSavedAt(saved.where);
              })
            }
          >
            <HardDriveDownload size={16} aria-hidden="true" /> Salvar cópia em…
          </Button>
        </div>
        {savedAt && (
          <p class="vm-settings-status">
            Cópia salva em <span class={SELECTABLE}>{savedAt}</span>
          </p>
        )}
        <ErrorLine text={action.error} />
      </CardContent>
    </Card>
  );
}

function EncryptedCopyCard() {
  const [password, setPassword] = useState('');
  const [repeat, setRepeat] = useState('');
  const [savedAt, setSavedAt] = useState<string | undefined>(undefined);
  const action = useAction();
  const save = async () => {
    if (password.length < 8) return action.fail('A senha precisa ter pelo menos 8 caracteres.');
    if (password !== repeat) return action.fail('As duas senhas digitadas não são iguais.');
    const ok = await action.run(async () => {
      const saved = await saveFileAs({
        command: 'save_encrypted_backup',
        args: { password },
        defaultName: backupFileName(today(), true),
        filters: [ENCRYPTED_FILTER],
      });
      if (saved) setSavedAt(saved.where);
    });
    if (ok) {
      setPassword('');
      setRepeat('');
    }
  };
  return (
    <Card>
      <CardHeader>
        <CardTitle>Cópia criptografada</CardTitle>
        <CardDescription>
          Para guardar na nuvem ou mandar para alguém de confiança: o arquivo só abre com a senha.
        </CardDescription>
      </CardHeader>
      <CardContent>
        <form
          class="vm-settings-row"
          onSubmit={(event) => {
            event.preventDefault();
            void save();
          }}
        >
          <div class="vm-field">
            <Label for="vm-crypt-password">Senha (8 ou mais caracteres)</Label>
            <Input
              id="vm-crypt-password"
              type="password"
              autoComplete="new-password"
              value={password}
              onInput={(e) => setPassword(e.currentTarget.value)}
            />
          </div>
          <div class="vm-field">
            <Label for="vm-crypt-repeat">Repita a senha</Label>
            <Input
              id="vm-crypt-repeat"
              type="password"
              autoComplete="new-password"
              value={repeat}
              onInput={(e) => setRepeat(e.currentTarget.value)}
            />
          </div>
          <Button type="submit" variant="outline" disabled={action.busy}>
            <Lock size={16} aria-hidden="true" /> Salvar cópia criptografada…
          </Button>
        </form>
        <p class="vm-settings-note">
          Sem a senha ninguém abre o arquivo — nem você: ela não é guardada em lugar nenhum e não pode ser recuperada.
        </p>
        {savedAt && (
          <p class="vm-settings-status">
            Cópia criptografada salva em <span class={SELECTABLE}>{savedAt}</span>
          </p>
        )}
        <ErrorLine text={action.error} />
      </CardContent>
    </Card>
  );
}

function AutoBackupCard() {
  const prefs = preferences.value;
  const [keep, setKeep] = useState(String(prefs.autoBackupKeep));
  const action = useAction();
  const folderAction = useAction();
  useEffect(() => setKeep(String(prefs.autoBackupKeep)), [prefs.autoBackupKeep]);
  const keepText = keep.trim();
  const saveKeep = () =>
    void action.run(() => setAutoBackup(prefs.autoBackup, /^\d+$/.test(keepText) ? Number(keepText) : 0));
  return (
    <Card>
      <CardHeader>
        <CardTitle>Backup automático</CardTitle>
      </CardHeader>
      <CardContent>
        <CheckRow
          checked={prefs.autoBackup}
          disabled={action.busy}
          onChange={(enabled) => void action.run(() => setAutoBackup(enabled, prefs.autoBackupKeep))}
          title="Fazer um backup automático sempre que o app for fechado"
        />
        <form
          class="vm-settings-inline"
          onSubmit={(event) => {
            event.preventDefault();
            saveKeep();
          }}
        >
          <span>Guardar os últimos</span>
          <Input
            class="vm-settings-small-input"
            inputMode="numeric"
            aria-label="Quantos backups automáticos guardar"
            value={keep}
            disabled={!prefs.autoBackup}
            onInput={(e) => setKeep(e.currentTarget.value)}
          />
          <span>backups automáticos</span>
          <Button
            type="submit"
            variant="outline"
            size="sm"
            disabled={!prefs.autoBackup || keepText === String(prefs.autoBackupKeep) || action.busy}
          >
            Salvar
          </Button>
        </form>
        <ErrorLine text={action.error} />
        <p class="vm-settings-note">
          A cada backup automático (ao fechar o app), uma cópia vai também para esta pasta — escolha uma pasta do
          OneDrive, Google Drive ou Dropbox e você terá sempre uma cópia fora do computador.
        </p>
        {prefs.backupCopyDir ? (
          <p class="vm-settings-inline">
            <Cloud size={16} aria-hidden="true" />
            <span class={`${SELECTABLE} vm-settings-path`}>{prefs.backupCopyDir}</span>
          </p>
        ) : (
          <p class="vm-settings-note">Nenhuma pasta escolhida.</p>
        )}
        {!prefs.autoBackup && (
          <p class="vm-settings-warning">O backup automático está desligado: ligue-o acima para a cópia acontecer.</p>
        )}
        <div class="vm-settings-inline">
          <Button
            variant="outline"
            disabled={folderAction.busy}
            onClick={() =>
              void folderAction.run(async () => {
                const dir = await pickFolder();
                if (dir) await setBackupCopyDir(dir);
              })
            }
          >
            <FolderOpen size={16} aria-hidden="true" /> {prefs.backupCopyDir ? 'Trocar a pasta…' : 'Escolher a pasta…'}
          </Button>
          {prefs.backupCopyDir && (
            <Button
              variant="ghost"
              disabled={folderAction.busy}
              onClick={() => void folderAction.run(() => setBackupCopyDir(null))}
            >
              Parar de copiar
            </Button>
          )}
        </div>
        <ErrorLine text={folderAction.error} />
      </CardContent>
    </Card>
  );
}

function RestoreQuestion({ pending, onClose }: { pending: PendingRestore; onClose: () => void }) {
  const [password, setPassword] = useState('');
  const [done, setDone] = useState<RestoreResult | undefined>(undefined);
  const action = useAction();
  const restore = async () => {
    if (pending.encrypted && password === '') return action.fail('Digite a senha do backup.');
    await action.run(async () => {
      const result = pending.encrypted
        ? await systemCommands.restoreEncryptedBackup(pending.file.arg.path, password)
        : await systemCommands.restoreBackup(pending.file.arg.path);
      setDone(result);
      setTimeout(() => window.location.reload(), RELOAD_DELAY_MS);
    });
  };
  if (done) {
    return (
      <div class="vm-settings-panel vm-settings-panel-income" role="status">
        <p>Backup restaurado. Recarregando…</p>
        <p>
          Seus dados de antes foram guardados em <span class={SELECTABLE}>{done.preRestoreBackup}</span>
        </p>
      </div>
    );
  }
  return (
    <form
      class="vm-settings-panel"
      onSubmit={(event) => {
        event.preventDefault();
        void restore();
      }}
    >
      <p>
        <strong>Restaurar {pending.label}?</strong>
      </p>
      <p>
        Tudo o que está no app agora será substituído pelo conteúdo desse backup. Antes, uma cópia dos dados atuais é
        guardada automaticamente em "Antes de restaurar" — dá para voltar atrás.
      </p>
      {pending.encrypted && (
        <div class="vm-field">
          <Label for="vm-restore-password">Senha do backup</Label>
          <Input
            id="vm-restore-password"
            type="password"
            autoFocus
            value={password}
            onInput={(e) => setPassword(e.currentTarget.value)}
          />
        </div>
      )}
      <div class="vm-settings-inline">
        <Button type="submit" size="sm" disabled={action.busy}>
          {action.busy && <RotateCcw size={14} class="vm-spin" aria-hidden="true" />} Restaurar
        </Button>
        <Button variant="ghost" size="sm" disabled={action.busy} onClick={onClose}>
          Cancelar
        </Button>
      </div>
      <ErrorLine text={action.error} />
    </form>
  );
}

function RestoreCard({
  backups,
  listError,
  makeAction,
}: {
  backups: BackupEntry[] | undefined;
  listError: string | undefined;
  makeAction: ActionState;
}) {
  const [pending, setPending] = useState<PendingRestore | undefined>(undefined);
  const chooseFile = () =>
    void makeAction.run(async () => {
      const file = await pickFile([RESTORE_FILTER]);
      if (!file) return;
      const encrypted = await settingsCommands.isEncryptedBackup(file.arg.path);
      setPending({ file, label: `o arquivo ${file.name}`, encrypted });
    });
  return (
    <Card>
      <CardHeader>
        <CardTitle>Restaurar</CardTitle>
        <CardDescription>Volta todos os dados para como estavam no momento do backup.</CardDescription>
      </CardHeader>
      <CardContent>
        {pending ? (
          <RestoreQuestion pending={pending} onClose={() => setPending(undefined)} />
        ) : (
          <div>
            <Button variant="outline" disabled={makeAction.busy} onClick={chooseFile}>
              <FolderOpen size={16} aria-hidden="true" /> Restaurar de um arquivo…
            </Button>
          </div>
        )}
        <ErrorLine text={listError} />
        {backups && backups.length === 0 && <p class="vm-settings-note">Nenhum backup ainda nas pastas do app.</p>}
        {backups && backups.length > 0 && (
          <ul class="vm-settings-list" aria-label="Backups guardados">
            {backups.map((entry) => {
              const time = backupTimeText(entry.modifiedAt);
              return (
                <li key={entry.path} class="vm-settings-backup" title={entry.path}>
                  <span class="vm-settings-backup-text">
                    <span>{time}</span>
                    <span class="vm-settings-backup-meta">
                      {KIND_LABELS[entry.kind] ?? entry.kind} · {backupSizeText(entry.sizeBytes)} · {entry.fileName}
                    </span>
                  </span>
                  <Button
                    variant="ghost"
                    size="sm"
                    aria-label={`Restaurar backup de ${time}`}
                    disabled={pending !== undefined}
                    onClick={() =>
                      setPending({
                        file: { name: entry.fileName, arg: { path: entry.path } },
                        label: `o backup de ${time}`,
                        encrypted: false,
                      })
                    }
                  >
                    <RotateCcw size={14} aria-hidden="true" /> Restaurar
                  </Button>
                </li>
              );
            })}
          </ul>
        )}
      </CardContent>
    </Card>
  );
}

function DataFolderCard() {
  const status = systemStatus.value!;
  const [chosen, setChosen] = useState<string | undefined>(undefined);
  const [changed, setChanged] = useState(false);
  const action = useAction();
  const change = (mode: DataLocationMode) =>
    void action.run(async () => {
      await systemCommands.changeDataLocation(chosen!, mode);
      setChosen(undefined);
      setChanged(true);
    });
  return (
    <Card>
      <CardHeader>
        <CardTitle>Pasta dos dados e dois computadores</CardTitle>
      </CardHeader>
      <CardContent>
        <p class="vm-settings-note">
          Para usar o app em dois computadores, guarde os dados numa pasta sincronizada (OneDrive, Google Drive,
          Dropbox) e aponte os dois computadores para ela. Use um de cada vez: ao abrir, o app marca a pasta como em
          uso, e o outro computador avisa e espera. Feche o app num antes de abrir no outro, e dê tempo para a nuvem
          sincronizar.
        </p>
        <p class={`${SELECTABLE} vm-settings-path`} style={{ margin: 0 }}>
          Agora: {status.dataDir}
          {status.customLocation ? ' (pasta escolhida)' : ' (pasta padrão do app)'}
        </p>
        {status.missingLocation && (
          <p class="vm-settings-shaded vm-warning">
            A pasta escolhida ({status.missingLocation}) não foi encontrada ao abrir — a nuvem estava desconectada? O app
            abriu a pasta padrão. Reconecte a pasta e reabra o app.
          </p>
        )}
        {changed ? (
          <div class="vm-settings-panel vm-settings-panel-income" role="status">
            <p>Pronto. A nova pasta vale a partir da próxima abertura.</p>
            <div>
              <Button onClick={() => void action.run(() => systemCommands.restart())}>Reabrir o app agora</Button>
            </div>
          </div>
        ) : chosen ? (
          <div class="vm-settings-panel">
            <p>
              Pasta escolhida: <span class={SELECTABLE}>{chosen}</span>
            </p>
            <p>
              É o primeiro computador (levar os dados daqui para lá) ou o segundo (usar os dados que já estão lá)? O
              banco atual não é apagado: fica onde está, como cópia de segurança.
            </p>
            <div class="vm-settings-inline">
              <Button disabled={action.busy} onClick={() => change('copy')}>
                Levar meus dados para lá
              </Button>
              <Button variant="outline" disabled={action.busy} onClick={() => change('use_existing')}>
                Usar os dados que já estão lá
              </Button>
              <Button variant="ghost" disabled={action.busy} onClick={() => setChosen(undefined)}>
                Cancelar
              </Button>
            </div>
          </div>
        ) : (
          <div class="vm-settings-inline">
            <Button
              variant="outline"
              disabled={action.busy}
              onClick={() =>
                void action.run(async () => {
                  const dir = await pickFolder();
                  if (dir) setChosen(dir);
                })
              }
            >
              <FolderSync size={16} aria-hidden="true" /> Escolher outra pasta…
            </Button>
            {status.customLocation && (
              <Button
                variant="ghost"
                disabled={action.busy}
                onClick={() =>
                  void action.run(async () => {
                    await systemCommands.resetDataLocation();
                    setChanged(true);
                  })
                }
              >
                Voltar para a pasta padrão
              </Button>
            )}
          </div>
        )}
        <ErrorLine text={action.error} />
      </CardContent>
    </Card>
  );
}

export function BackupPage() {
  const [backups, setBackups] = useState<BackupEntry[] | undefined>(undefined);
  const [listError, setListError] = useState<string | undefined>(undefined);
  const makeAction = useAction();
  useEffect(() => {
    let live = true;
    systemCommands.listBackups().then(
      (list) => live && setBackups(list),
      (err) => live && setListError(errorText(err)),
    );
    return () => {
      live = false;
    };
  }, []);
  if (!systemStatus.value) return null;
  return (
    <>
      <BackToSettings />
      <Page title="Backup">
        <SettingsColumn>
          <MakeBackupCard action={makeAction} onList={setBackups} />
          <EncryptedCopyCard />
          <AutoBackupCard />
          <RestoreCard backups={backups} listError={listError} makeAction={makeAction} />
          <DataFolderCard />
        </SettingsColumn>
      </Page>
    </>
  );
}
